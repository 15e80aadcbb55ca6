#pragma once
// The runtime's resource filter: a glob over the whole URI with its
// fragment removed; '*' is any run of characters, '?' one character, and a
// backslash makes the next character literal.

#include <string_view>

namespace qovra::wv2 {

bool filter_matches(std::wstring_view pattern, std::wstring_view uri) noexcept;

}  // namespace qovra::wv2
