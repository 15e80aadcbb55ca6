// The browser keys in the real window, pressed as a user presses them:
// reload, history, find and print; a key the page takes stays the page's,
// and zoom keys still do nothing.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <thread>

#include "support/e2e_test.hpp"
#include "support/screen.hpp"
#include "support/screenshot.hpp"

namespace qovra::e2e {
namespace {

std::string lower(const Json& text) {
  std::string out = text.is_string() ? text.get<std::string>() : text.dump();
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

class KeysTest : public E2eTest {
 protected:
  // Puts the keyboard on the program's window, as a click on it would.
  void focus_window() { x_->focus(main_window()); }

  void expect_shown(int step, const std::string& type, const std::string& after) {
    Json shown = report("shown");
    EXPECT_EQ(shown["step"], step) << "after " << after << ": " << shown.dump();
    if (!type.empty()) {
      EXPECT_EQ(shown["type"], type) << "after " << after << ": " << shown.dump();
    }
  }

  // The Cache-Control header of the last request for the page.
  std::string last_page_request_cache_control() {
    std::string header = "(none)";
    for (const auto& request : app_server_->requests())
      if (request.path == "/") header = request.cache_control;
    return header;
  }

  // Where the find bar is on screen: the box around the pixels of the
  // theme's background, which the pages under test never use.
  std::optional<Rect> find_bar_on_screen() {
    constexpr std::uint32_t kThemeBackground = 0xf6f5f4;
    const Capture shown = capture(main_window());
    int left = shown.width, top = shown.height, right = -1, bottom = -1;
    for (int y = 0; y < shown.height; ++y) {
      for (int x = 0; x < shown.width; ++x) {
        if (shown.pixels[static_cast<std::size_t>(y * shown.width + x)] != kThemeBackground) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    if (right < 0) return std::nullopt;
    return Rect{left, top, right - left + 1, bottom - top + 1};
  }

  void screenshot(const char* name) {
    if (const char* shots = std::getenv("QOVRA_E2E_SCREENSHOTS"))
      save_screenshot(std::filesystem::path(shots) / name);
  }
};

TEST_F(KeysTest, ReloadAndHistoryKeysAndTheMouseSideButtons) {
  launch("history.html");
  for (int step : {1, 2, 3}) expect_shown(step, "", "the first visits");
  focus_window();

  x_->key("F5");
  expect_shown(3, "reload", "F5");
  EXPECT_NE(last_page_request_cache_control(), "no-cache") << "a plain reload may use the cache";
  x_->key("ctrl+r");
  expect_shown(3, "reload", "Ctrl+R");
  x_->key("ctrl+shift+r");
  expect_shown(3, "reload", "Ctrl+Shift+R");
  EXPECT_EQ(last_page_request_cache_control(), "no-cache") << "Ctrl+Shift+R bypasses the cache";
  x_->key("ctrl+F5");
  expect_shown(3, "reload", "Ctrl+F5");
  EXPECT_EQ(last_page_request_cache_control(), "no-cache") << "Ctrl+F5 bypasses the cache";

  x_->key("alt+Left");
  expect_shown(2, "", "Alt+Left");
  x_->key("alt+Left");
  expect_shown(1, "", "Alt+Left");
  x_->key("alt+Right");
  expect_shown(2, "", "Alt+Right");

  // One step per press of a side button, not two.
  Rect area = x_->geometry(main_window());
  x_->click_at(area.x + area.width / 2, area.y + area.height / 2, 9);
  expect_shown(3, "", "the forward button");
  x_->click_at(area.x + area.width / 2, area.y + area.height / 2, 8);
  expect_shown(2, "", "the back button");
  x_->key("alt+Right");
  expect_shown(3, "", "Alt+Right");
  close_and_expect_exit();
}

TEST_F(KeysTest, CtrlFFindsAndStepsThroughTheMatchesAndEscapeGivesTheKeysBack) {
  launch("find.html");
  report("ready");
  focus_window();
  x_->key("ctrl+f");
  report("blur");  // the keys went to the find bar
  x_->type("apple");
  // The engine selects each match it goes to; typing finds the first.
  struct Step {
    const char* key;
    const char* id;
    int offset;
  };
  const Step steps[] = {
      {nullptr, "one", 3},       {"F3", "three", 0},           {"F3", "three", 24},     {"F3", "one", 3},
      {"shift+F3", "three", 24}, {"ctrl+shift+g", "three", 0}, {"ctrl+g", "three", 24}, {"Return", "one", 3},
  };
  for (const Step& step : steps) {
    if (step.key != nullptr) x_->key(step.key);
    // Typing "apple" letter by letter may find "a", "ap"... on the way.
    Json found = report("found");
    while (step.key == nullptr && !found.is_null() && lower(found["text"]) != "apple")
      found = report("found");
    EXPECT_EQ(found["id"], step.id) << (step.key ? step.key : "typing") << ": " << found.dump();
    EXPECT_EQ(found["offset"], step.offset) << (step.key ? step.key : "typing") << ": " << found.dump();
    EXPECT_EQ(lower(found["text"]), "apple") << found.dump();
  }
  screenshot("find-bar.png");

  x_->key("Escape");
  report("focus");  // the keys are back in the page
  x_->type("q");
  EXPECT_EQ(report("key"), "q");
  close_and_expect_exit();
}

TEST_F(KeysTest, TheFindBarMovesOffTheMatchItFound) {
  launch("find_corners.html");
  report("ready");
  focus_window();
  x_->key("ctrl+f");
  report("blur");
  x_->type("corner");
  // Under the bar's own corner, under the other top corner, then clear of both.
  for (const char* id : {"right", "left", "middle"}) {
    if (std::string(id) != "right") x_->key("F3");
    Json found = report("found");
    while (lower(found["text"]) != "corner") found = report("found");
    ASSERT_EQ(found["id"], id) << found.dump();
    const Json& r = found["rect"];
    const Rect match{r["x"].get<int>(), r["y"].get<int>(), r["width"].get<int>(), r["height"].get<int>()};
    // The bar moves once the engine has said where the match is, and slides.
    std::optional<Rect> bar;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    do {
      bar = find_bar_on_screen();
    } while ((!bar || bar->intersects(match)) && std::chrono::steady_clock::now() < deadline);
    ASSERT_TRUE(bar) << "no find bar on screen";
    EXPECT_FALSE(bar->intersects(match)) << id << ": the bar at " << bar->x << "," << bar->y << " "
                                         << bar->width << "x" << bar->height << " covers the match";
    if (std::string(id) == "right") screenshot("find-bar-moved.png");
  }
  close_and_expect_exit();
}

// A chat component keeps its messages in a shadow root, where the
// document's selection cannot show the match.
TEST_F(KeysTest, TheFindBarLeavesMatchesInShadowRootsInSight) {
  launch("find_shadow.html");
  const Json bubbles = report("bubbles");
  report("ready");
  const auto rect_of = [](const Json& r) {
    return Rect{static_cast<int>(r["x"].get<double>()), static_cast<int>(r["y"].get<double>()),
                static_cast<int>(r["width"].get<double>()) + 1, static_cast<int>(r["height"].get<double>()) + 1};
  };
  focus_window();
  x_->key("ctrl+f");
  report("blur");
  // In an open root the bar finds the match's place and moves off it.
  x_->type("kiwi");
  const Rect kiwi = rect_of(bubbles["kiwi"]);
  std::optional<Rect> bar;
  for (auto deadline = std::chrono::steady_clock::now() + 10s;
       (!bar || bar->intersects(kiwi)) && std::chrono::steady_clock::now() < deadline;)
    bar = find_bar_on_screen();
  ASSERT_TRUE(bar) << "no find bar on screen";
  EXPECT_FALSE(bar->intersects(kiwi)) << "the bar at " << bar->x << "," << bar->y << " covers the open root's match";
  screenshot("find-bar-open-shadow-root.png");

  // In a closed one nobody outside it can know the place: the page moves
  // down below the bar, which then covers none of it.
  x_->key("ctrl+a");
  x_->type("mango");
  const int page_height = report("height").get<int>();
  const Rect window = x_->geometry(main_window());
  const int page_top = window.height - page_height;
  EXPECT_GT(page_top, 0) << "the page did not move down";
  for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
    bar = find_bar_on_screen();
    if (bar && bar->y + bar->height <= page_top) break;
  }
  ASSERT_TRUE(bar) << "no find bar on screen";
  EXPECT_LE(bar->y + bar->height, page_top) << "the bar reaches " << bar->y + bar->height
                                            << " pixels down, over the page, which starts at " << page_top;
  screenshot("find-bar-closed-shadow-root.png");

  // Closed, the bar gives the page its room back.
  x_->key("Escape");
  EXPECT_EQ(report("height").get<int>(), window.height);
  close_and_expect_exit();
}

TEST_F(KeysTest, APageThatTakesCtrlFKeepsIt) {
  launch("own_find.html");
  report("ready");
  focus_window();
  x_->key("ctrl+f");
  report("own-find");
  // No find bar took the keys: the next key still reaches the page.
  x_->type("q");
  EXPECT_EQ(report("key"), "q");
  EXPECT_TRUE(reports_.all("blur").empty());
  close_and_expect_exit();
}

TEST_F(KeysTest, ZoomAndDeveloperToolsKeysDoNothing) {
  launch("zoom.html");
  Json before = report("before");
  focus_window();
  for (const char* key : {"ctrl+plus", "ctrl+plus", "ctrl+KP_Add", "ctrl+minus", "ctrl+KP_Subtract", "ctrl+0",
                          "F12", "ctrl+shift+i", "ctrl+shift+j", "ctrl+shift+c"})
    x_->key(key);
  // Ctrl and the mouse wheel, up and down.
  Rect area = x_->geometry(main_window());
  x_->hold("ctrl", true);
  for (unsigned int wheel : {4u, 4u, 5u})
    x_->click_at(area.x + area.width / 2, area.y + area.height / 2, wheel);
  x_->hold("ctrl", false);
  x_->key("x");
  Json after = report("after");
  EXPECT_EQ(after, before);
  EXPECT_TRUE(reports_.all("blur").empty()) << "no developer tools took the keys";
  close_and_expect_exit();
}

TEST_F(KeysTest, CtrlPOpensThePrintDialog) {
  launch("find.html");
  report("ready");
  focus_window();
  x_->key("ctrl+p");
  auto dialog = x_->wait_window(app_->pid(), "Print", 30s);
  ASSERT_TRUE(dialog) << app_->output();
  screenshot("print-dialog.png");
  x_->focus(*dialog);
  settled(*dialog);  // a key before the dialog is drawn may find nothing to close
  x_->key("Escape");
  // The dialog goes and the window works on.
  for (auto deadline = std::chrono::steady_clock::now() + 30s;
       x_->viewable(*dialog) && std::chrono::steady_clock::now() < deadline;)
    std::this_thread::sleep_for(50ms);  // unmapping is not announced without a window manager
  EXPECT_FALSE(x_->viewable(*dialog));
  close_and_expect_exit();
}

}  // namespace
}  // namespace qovra::e2e
