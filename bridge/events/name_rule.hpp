#pragma once
// The one character rule for event names and window labels: every character
// is a letter or digit in the Unicode sense, or one of "-", "/", ":" and "_".
// The empty text passes.

#include <string_view>

namespace qovra {

inline constexpr std::string_view kEventNameRuleText =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
inline constexpr std::string_view kWindowLabelRuleText =
    "Window label must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// Any thread. `text` is UTF-8; text that is not valid UTF-8 fails the rule.
bool is_valid_name(std::string_view text);

}  // namespace qovra
