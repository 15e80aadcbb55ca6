#pragma once
// Win32 and COM failures as Error values, with the system's own text. The
// one place where an error code becomes an Error.

#include <windows.h>

#include <string>

#include "base/error.hpp"

namespace qovra::win32 {

// The system's description of `code`, without its line end; a fixed text
// for a code the system has no text for.
std::string system_message(DWORD code);

// "<system text> (os error <code>)", the form every opener failure takes.
Error os_error(DWORD code);

// `what` failed because of `code` (a Win32 error).
Error win32_failure(std::string what, DWORD code);
// `what` failed with `result` (an HRESULT), shown in hex with its text.
Error hresult_failure(std::string what, HRESULT result);

}  // namespace qovra::win32
