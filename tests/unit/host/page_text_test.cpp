#include "host/page_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qovra {
namespace {

TEST(PageText, MouseNoticesAreTheHostsOwnAndLongTextsAreRefused) {
  const struct {
    std::string text;
    std::size_t limit;
    PageTextKind kind;
  } cases[] = {
      {"__WEBVIEW_LEFT_MOUSE_DOWN__", 64, PageTextKind::LeftMouseDown},
      {"__WEBVIEW_MOUSE_MOVE__", 64, PageTextKind::MouseMove},
      // Only the exact texts: anything else is the bridge's to parse.
      {"__WEBVIEW_MOUSE_MOVE__ ", 64, PageTextKind::Bridge},
      {"__webview_mouse_move__", 64, PageTextKind::Bridge},
      {"\"__WEBVIEW_MOUSE_MOVE__\"", 64, PageTextKind::Bridge},
      // Even over a tiny limit the notices stay notices.
      {"__WEBVIEW_MOUSE_MOVE__", 4, PageTextKind::MouseMove},
      {"{\"cmd\":\"greet\"}", 64, PageTextKind::Bridge},
      {"", 0, PageTextKind::Bridge},
      {"abcd", 4, PageTextKind::Bridge},
      {"abcde", 4, PageTextKind::OverLimit},
      // Bytes of UTF-8, not characters: "ü" is two.
      {"\xC3\xBC\xC3\xBC", 3, PageTextKind::OverLimit},
      {"\xC3\xBC\xC3\xBC", 4, PageTextKind::Bridge},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_page_text(c.text, c.limit), c.kind) << c.text << " / " << c.limit;
}

}  // namespace
}  // namespace qovra
