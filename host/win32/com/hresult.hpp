#pragma once
// An HRESULT becomes an Error once, where it leaves COM.

#include <windows.h>

#include <string>

#include "base/error.hpp"

namespace qovra::win32 {

// "0x80070002 (The system cannot find the file specified.)": the code and
// the system's message for it, when the system has one.
std::string hresult_text(HRESULT result);

// `what` failed because of `result`.
Error hresult_error(std::string what, HRESULT result);
inline Unexpected<Error> fail_hresult(std::string what, HRESULT result) {
  return Unexpected(hresult_error(std::move(what), result));
}

}  // namespace qovra::win32
