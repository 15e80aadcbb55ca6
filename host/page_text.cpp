#include "host/page_text.hpp"

namespace qovra {

PageTextKind classify_page_text(std::string_view text, std::size_t max_bytes) {
  if (text == kLeftMouseDownText) return PageTextKind::LeftMouseDown;
  if (text == kMouseMoveText) return PageTextKind::MouseMove;
  if (text.size() > max_bytes) return PageTextKind::OverLimit;
  return PageTextKind::Bridge;
}

std::optional<std::size_t> over_limit_notice(std::string_view text, std::size_t max_bytes) {
  if (!text.starts_with(kOverLimitNotice)) return std::nullopt;
  const std::string_view digits = text.substr(kOverLimitNotice.size());
  // Lengths up to 2^53, the page's largest exact integer.
  if (digits.empty() || digits.size() > 16 || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  std::size_t bytes = 0;
  for (char c : digits) bytes = bytes * 10 + static_cast<std::size_t>(c - '0');
  if (bytes <= max_bytes) return std::nullopt;
  return bytes;
}

}  // namespace qovra
