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

// Only a well-formed notice for a length over the limit stands for a text
// kept in the page; anything else is an ordinary text.
TEST(PageText, AnOverLimitNoticeNamesALengthOverTheLimit) {
  const struct {
    std::string text;
    std::optional<std::size_t> bytes;
  } cases[] = {
      {"__QOVRA_OVER_LIMIT__300000000", 300000000},
      {"__QOVRA_OVER_LIMIT__17", 17},
      {"__QOVRA_OVER_LIMIT__16", std::nullopt},  // not over the limit
      {"__QOVRA_OVER_LIMIT__", std::nullopt},
      {"__QOVRA_OVER_LIMIT__-5", std::nullopt},
      {"__QOVRA_OVER_LIMIT__1e9", std::nullopt},
      {"__QOVRA_OVER_LIMIT__99999999999999999", std::nullopt},  // beyond what the page counts exactly
      {" __QOVRA_OVER_LIMIT__300", std::nullopt},
      {"{\"cmd\":\"greet\"}", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(over_limit_notice(c.text, 16), c.bytes) << c.text;
}

}  // namespace
}  // namespace qovra
