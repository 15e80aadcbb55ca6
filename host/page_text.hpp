#pragma once
// What a text the top-level document posted is to the host: one of the two
// mouse notices of the channel script, a text too long to read, or a text
// for the bridge. Both platform layers classify with this one rule.

#include <cstddef>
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

}  // namespace qovra
