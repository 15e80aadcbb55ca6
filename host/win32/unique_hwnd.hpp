#pragma once
// A window handle destroyed with its owner. UI thread only: a window can
// only be destroyed by the thread that created it.

#include <windows.h>

#include <memory>
#include <type_traits>

namespace qovra::win32 {

struct WindowDestroyer {
  void operator()(HWND window) const noexcept { DestroyWindow(window); }
};

using UniqueHwnd = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

}  // namespace qovra::win32
