#pragma once
// Text conversions at the COM boundary: the runtime speaks UTF-16 and
// allocates returned strings with CoTaskMemAlloc; the log and the commands
// are UTF-8.

#include <string>
#include <string_view>

#include "webview2.hpp"

namespace qovra::wv2 {

std::string utf8(std::wstring_view text);
std::wstring wide(std::string_view text);
std::string utf8_or_empty(LPCWSTR text);
// A copy the caller frees with CoTaskMemFree.
HRESULT co_string(std::wstring_view text, LPWSTR* out) noexcept;
std::wstring environment_variable(const wchar_t* name);
bool environment_flag(const wchar_t* name);

}  // namespace qovra::wv2
