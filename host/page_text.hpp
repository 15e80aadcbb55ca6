#pragma once
// What a text the top-level document posted is to the host: one of the two
// mouse notices of the channel script, a text too long to read, or a text
// for the bridge. Both platform layers classify with this one rule.

#include <cstddef>
#include <optional>
#include <string_view>

namespace qovra {

inline constexpr std::string_view kLeftMouseDownText = "__WEBVIEW_LEFT_MOUSE_DOWN__";
inline constexpr std::string_view kMouseMoveText = "__WEBVIEW_MOUSE_MOVE__";

enum class PageTextKind {
  LeftMouseDown,  // the host's own: never reaches the bridge
  MouseMove,      // the host's own: never reaches the bridge
  OverLimit,      // longer than `max_bytes` of UTF-8: refused, kept in the page
  Bridge,
};

// `text` is UTF-8.
PageTextKind classify_page_text(std::string_view text, std::size_t max_bytes);

// What a layer whose page cannot post numbers posts for a text its page
// kept back: this prefix, then the text's length in bytes.
inline constexpr std::string_view kOverLimitNotice = "__QOVRA_OVER_LIMIT__";

// The length a notice names, when `text` is one for a text over `max_bytes`.
std::optional<std::size_t> over_limit_notice(std::string_view text, std::size_t max_bytes);

}  // namespace qovra
