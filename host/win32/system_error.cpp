#include "host/win32/system_error.hpp"

#include "host/win32/com/utf16.hpp"

namespace qovra::win32 {

std::string system_message(DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                    FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text(buffer != nullptr ? buffer : L"", length);
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  if (text.empty()) return "unknown error " + std::to_string(code);
  return utf16_to_utf8(text);
}

Error os_error(DWORD code) { return Error(system_message(code) + " (os error " + std::to_string(code) + ")"); }

Error win32_failure(std::string what, DWORD code) { return Error(std::move(what), os_error(code)); }

}  // namespace qovra::win32
