#pragma once
// COM pointers of the Windows layer: mingw-w64's own ComPtr, which releases
// on destruction and never needs a hand-written Release.

#include <wrl/client.h>

namespace qovra::win32 {

using Microsoft::WRL::ComPtr;

}  // namespace qovra::win32
