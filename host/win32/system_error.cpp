/*
 * Builds Error values from Win32 codes and HRESULTs. Every path draws its text from the same
 * system lookup and adds the number itself, in decimal or hex.
 */
#include "host/win32/system_error.hpp"

#include <cstdio>

#include "host/win32/wide_text.hpp"

namespace qovra::win32 {

std::string system_message(DWORD code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the buffer parameter receives a pointer, hence the cast, and LocalFree
  // must release it. IGNORE_INSERTS leaves placeholders such as %1 alone, since no arguments are
  // passed.
  DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                    FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text(buffer != nullptr ? buffer : L"", length);
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  if (text.empty()) return "unknown error " + std::to_string(code);
  return to_utf8(text);
}

Error os_error(DWORD code) { return Error(system_message(code) + " (os error " + std::to_string(code) + ")"); }

Error win32_failure(std::string what, DWORD code) { return Error(std::move(what), os_error(code)); }

Error hresult_failure(std::string what, HRESULT result) {
  char hex[16];
  // Zero-padded to eight digits: E_ABORT becomes 0x80004004.
  std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(result));
  return Error(std::move(what), Error(std::string(hex) + " " + system_message(static_cast<DWORD>(result))));
}

}  // namespace qovra::win32
