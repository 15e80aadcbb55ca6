#pragma once
// Texts between the portable core (UTF-8) and Windows (UTF-16).

#include <string>
#include <string_view>

namespace qovra::win32 {

// Each unpaired surrogate becomes U+FFFD, as any decoder does.
std::string utf16_to_utf8(std::wstring_view text);
// Invalid UTF-8 becomes U+FFFD.
std::wstring utf8_to_utf16(std::string_view text);

}  // namespace qovra::win32
