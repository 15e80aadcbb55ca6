#pragma once
// UTF-8 (the core's texts) to and from UTF-16 (Windows' texts). Invalid
// sequences become U+FFFD. Any thread.

#include <string>
#include <string_view>

namespace qovra::win32 {

std::wstring to_wide(std::string_view text);
std::string to_utf8(std::wstring_view text);

}  // namespace qovra::win32
