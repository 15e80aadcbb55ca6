/*
 * Compares against the fixed notices before checking length, so a small limit never turns a mouse
 * notice into OverLimit.
 */
#include "host/page_text.hpp"

namespace qovra {

PageTextKind classify_page_text(std::string_view text, std::size_t max_bytes) {
  if (text == kLeftMouseDownText) return PageTextKind::LeftMouseDown;
  if (text == kMouseMoveText) return PageTextKind::MouseMove;
  if (text.size() > max_bytes) return PageTextKind::OverLimit;
  return PageTextKind::Bridge;
}

}  // namespace qovra
