/*
 * Formats an HRESULT as hexadecimal plus the system's message, if any, and nests that text in an
 * Error under the caller's description.
 */
#include "host/win32/com/hresult.hpp"

#include <cstdio>

#include "host/win32/com/utf16.hpp"

namespace qovra::win32 {

std::string hresult_text(HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  std::string text = code;
  wchar_t* message = nullptr;
  // The system allocates the buffer, hence LocalFree below; inserts are ignored because no
  // arguments are supplied for them.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  if (length != 0 && message != nullptr) {
    std::wstring_view view(message, length);
    // System messages usually end in a line break, which would otherwise precede the closing
    // bracket.
    while (!view.empty() && (view.back() == L'\r' || view.back() == L'\n' || view.back() == L' '))
      view.remove_suffix(1);
    if (!view.empty()) text += " (" + utf16_to_utf8(view) + ")";
  }
  if (message != nullptr) LocalFree(message);
  return text;
}

Error hresult_error(std::string what, HRESULT result) { return Error(std::move(what), Error(hresult_text(result))); }

}  // namespace qovra::win32
