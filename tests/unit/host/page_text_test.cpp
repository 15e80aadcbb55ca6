/*
 * Follows a page's posts to the window's callbacks: a text is sorted as a mouse notice, a message
 * for the bridge or one over the limit, and handed on accordingly. The Page fixture joins
 * PageTexts to WindowNotices and a script queue and records what each of them passes on. A
 * delivery also holds back the scripts evaluated during it, so the tests look at the order of what
 * is heard and at the moment the replies reach the page.
 */
#include "host/page_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/script_batch.hpp"
#include "support/fake_host.hpp"

namespace qovra {
namespace {

// The limit is inclusive: four bytes pass at 4 and five do not, and the empty text passes even at
// 0.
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

// A window's page texts with what its callbacks and its border heard.
struct Page {
  // Comes before notices, which is built with it: members are initialised in the order they are
  // declared and destroyed in reverse.
  testing::ManualUi ui;
  std::vector<std::string> heard;
  std::vector<std::string> evaluated;
  // This callback and the ones below hold the address of the Page, so a Page must stay where it
  // was built.
  ScriptQueue scripts{[this](const std::string& script) { evaluated.push_back(script); }};
  std::function<void(std::string_view)> on_message = [this](std::string_view text) {
    heard.push_back("text " + std::string(text));
  };
  WindowNotices notices{callbacks(), ui};
  // Eight is the limit in bytes. The last argument hears the mouse notices, with true for a button
  // down and false for a move.
  PageTexts texts{notices, 8, [this](bool down) { heard.push_back(down ? "mouse down" : "mouse move"); }};

  WindowCallbacks callbacks() {
    WindowCallbacks c;
    // Goes through the member at each call instead of copying it, so a test can replace on_message
    // after notices has been built.
    c.on_message = [this](std::string_view text) { on_message(text); };
    c.on_over_limit = [this](std::size_t bytes) { heard.push_back("over " + std::to_string(bytes)); };
    return c;
  }
};

TEST(PageTexts, EachPostGoesWhereItsKindSaysInPostingOrder) {
  Page page;
  const PagePost posts[] = {
      std::string_view("__WEBVIEW_LEFT_MOUSE_DOWN__"),
      std::string_view("one"),
      std::string_view("__WEBVIEW_MOUSE_MOVE__"),
      std::string_view("123456789"),  // one byte over the limit of 8
      PagePost{},                     // neither text nor number: dropped
      std::string_view(""),
      12.0,  // the page-side limit kept back a text of 12 bytes
      std::string_view("two"),
  };
  page.texts.deliver(posts);
  // Eight posts give seven entries: the empty post leaves no trace, while the empty text is still
  // a message and shows as "text " with nothing after it.
  EXPECT_EQ(page.heard, (std::vector<std::string>{"mouse down", "text one", "mouse move", "over 9", "text ",
                                                  "over 12", "text two"}));
}

TEST(PageTexts, OnlyTheLengthOfATextKeptBackCountsAsANumber) {
  // A number counts when it is whole, above the limit of 8 and at most 2^53, up to which a double
  // holds whole numbers exactly. 0x1p53 + 2 is the next double after that.
  const struct {
    double number;
    bool told;
  } cases[] = {
      {9, true},
      {0x1p53, true},
      {8, false},  // within the limit: no text of that length was kept back
      {0, false},
      {-20, false},
      {9.5, false},
      {0x1p53 + 2, false},
      {std::numeric_limits<double>::infinity(), false},
      {std::nan(""), false},
  };
  for (const auto& c : cases) {
    Page page;
    const PagePost post = c.number;
    page.texts.deliver({&post, 1});
    EXPECT_EQ(page.heard.size(), c.told ? 1u : 0u) << c.number;
  }
}

TEST(PageTexts, TheRepliesToOneDeliveryReachThePageTogether) {
  Page page;
  // Each message answers with a script while the delivery is still running, so the three replies
  // must come out as one joined text and not as three.
  page.on_message = [&](std::string_view text) { page.scripts.evaluate("reply('" + std::string(text) + "')"); };
  const PagePost posts[] = {std::string_view("a"), std::string_view("b"), std::string_view("c")};
  page.texts.deliver(posts);
  EXPECT_EQ(page.evaluated, (std::vector<std::string>{ScriptQueue::join({"reply('a')", "reply('b')", "reply('c')"})}));

  // A delivery read post by post holds its replies until it ends.
  page.evaluated.clear();
  {
    // The scope is the point here: the replies are handed over when the Delivery is destroyed.
    PageTexts::Delivery delivery(page.texts);
    delivery.post(std::string_view("d"));
    delivery.post(std::string_view("e"));
    EXPECT_TRUE(page.evaluated.empty());
  }
  EXPECT_EQ(page.evaluated, (std::vector<std::string>{ScriptQueue::join({"reply('d')", "reply('e')"})}));
}

TEST(PageTexts, APostThatFailsEndsOnlyItselfAndAGoneWindowHearsNothing) {
  Page page;
  page.on_message = [&](std::string_view text) {
    // The exception must not leave deliver(), or "good" would never be reached.
    if (text == "bad") throw std::runtime_error("the bridge failed");
    page.heard.push_back("text " + std::string(text));
  };
  const PagePost posts[] = {std::string_view("bad"), std::string_view("good")};
  page.texts.deliver(posts);
  EXPECT_EQ(page.heard, (std::vector<std::string>{"text good"}));

  page.notices.built();
  page.notices.destroyed();
  // Clears "text good" from the first delivery, so anything left at the end can only come from the
  // late posts.
  page.heard.clear();
  const PagePost late[] = {std::string_view("late"), 99.0, std::string_view("123456789")};
  page.texts.deliver(late);
  EXPECT_TRUE(page.heard.empty());
}

}  // namespace
}  // namespace qovra
