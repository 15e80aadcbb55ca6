#include "host/page_text.hpp"

#include <cmath>


namespace qovra {

PageTextKind classify_page_text(std::string_view text, std::size_t max_bytes) {
  if (text == kLeftMouseDownText) return PageTextKind::LeftMouseDown;
  if (text == kMouseMoveText) return PageTextKind::MouseMove;
  if (text.size() > max_bytes) return PageTextKind::OverLimit;
  return PageTextKind::Bridge;
}

PageTexts::PageTexts(WindowNotices& notices, std::size_t max_bytes, std::function<void(bool)> mouse)
    : notices_(notices), max_bytes_(max_bytes), mouse_(std::move(mouse)) {}

void PageTexts::Delivery::post(const PagePost& post) noexcept {
  try {
    texts_.dispatch(post);
  } catch (...) {
  }
}

void PageTexts::deliver(std::span<const PagePost> posts) noexcept {
  Delivery delivery(*this);
  for (const PagePost& post : posts) delivery.post(post);
}

void PageTexts::dispatch(const PagePost& post) {
  if (const double* bytes = std::get_if<double>(&post)) {
    // A number is the length of a text the page kept back; anything else
    // that claims to be one is not the page-side limit's, and is dropped.
    if (*bytes > static_cast<double>(max_bytes_) && *bytes <= 0x1p53 && *bytes == std::floor(*bytes))
      notices_.over_limit(static_cast<std::size_t>(*bytes));
    return;
  }
  const auto* text = std::get_if<std::string_view>(&post);
  if (text == nullptr) return;
  switch (classify_page_text(*text, max_bytes_)) {
    case PageTextKind::LeftMouseDown:
    case PageTextKind::MouseMove:
      if (mouse_) mouse_(*text == kLeftMouseDownText);
      break;
    case PageTextKind::OverLimit:
      // The page-side limit keeps such texts back; one that came all the
      // same is refused alike.
      notices_.over_limit(text->size());
      break;
    case PageTextKind::Bridge:
      notices_.message(*text);
      break;
  }
}

}  // namespace qovra
