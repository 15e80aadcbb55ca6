#pragma once
// Unicode lower-casing of UTF-8 text.

#include <string>
#include <string_view>

namespace qovra::commands {

// Maps every code point to its Unicode lower case (U+212A KELVIN SIGN to
// "k", "Ä" to "ä", U+0130 to "i" followed by U+0307). Bytes that are not
// valid UTF-8 are kept as they are.
std::string to_lower_unicode(std::string_view utf8);

}  // namespace qovra::commands
