// Windows a page opens for itself: plain top-level windows beside the main
// one, with the opener's profile and none of its bridge.

#include <cstdlib>
#include <thread>

#include "support/e2e_test.hpp"
#include "support/screen.hpp"
#include "support/screenshot.hpp"

namespace qovra::e2e {
namespace {

class PopupTest : public E2eTest {
 protected:
  // Clicks the opener's button and answers the pop-up's X window.
  XWindowId open_popup() {
    launch("popup_opener.html");
    report("ready");
    Rect area = x_->geometry(main_window());
    x_->click_at(area.x + 200, area.y + 100);
    EXPECT_EQ(report("opened")["gotWindow"], true);
    auto popup = x_->wait_window(app_->pid(), "pop-up renamed", 30s);
    if (!popup) ADD_FAILURE() << "no pop-up window with the page's title; output:\n" << app_->output();
    return popup.value_or(0);
  }

  bool wait_gone(XWindowId window) {
    for (auto deadline = std::chrono::steady_clock::now() + 30s;
         std::chrono::steady_clock::now() < deadline;) {
      if (!x_->viewable(window)) return true;
      // Another process unmaps it; nothing announces that without a window manager.
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
};

TEST_F(PopupTest, WindowOpenMakesASecondWindowWithoutTheBridgeThatTalksToItsOpenerAndClosesItself) {
  XWindowId popup = open_popup();
  ASSERT_NE(popup, 0u);
  EXPECT_NE(popup, main_window());
  Rect size = x_->geometry(popup);
  EXPECT_EQ(size.width, 500);
  EXPECT_EQ(size.height, 400);

  Json page = report("popup");
  EXPECT_EQ(page["invoke"], "undefined") << page;
  EXPECT_EQ(page["metadata"], "undefined");
  EXPECT_EQ(page["ipc"], "undefined");
  EXPECT_EQ(page["cookie"], "signin=yes") << "the pop-up shares the opener's profile";
  Json message = report("message");
  EXPECT_EQ(message["data"], "hello from the pop-up");
  EXPECT_EQ(message["origin"], app_origin());
  EXPECT_EQ(message["fromChild"], true);
  if (const char* shots = std::getenv("QOVRA_E2E_SCREENSHOTS"))
    save_screenshot(std::filesystem::path(shots) / "popup.png");

  // The pop-up's page calls window.close() on a click.
  Rect area = x_->geometry(popup);
  x_->click_at(area.x + area.width / 2, area.y + area.height / 2);
  EXPECT_TRUE(wait_gone(popup)) << app_->output();
  EXPECT_TRUE(app_->running()) << "closing a pop-up does not end the program";
  EXPECT_TRUE(x_->viewable(main_window()));
  close_and_expect_exit();
}

TEST_F(PopupTest, ClosingTheMainWindowEndsTheProgramWithItsPopups) {
  XWindowId popup = open_popup();
  ASSERT_NE(popup, 0u);
  x_->request_close(popup);
  EXPECT_TRUE(wait_gone(popup));
  EXPECT_TRUE(app_->running());

  Rect area = x_->geometry(main_window());
  x_->click_at(area.x + 200, area.y + 100);
  XWindowId second = x_->wait_window(app_->pid(), "pop-up renamed", 30s).value_or(0);
  ASSERT_NE(second, 0u) << "the same name opens a pop-up again once the first is closed";
  close_and_expect_exit();
  EXPECT_FALSE(x_->viewable(second));
}

TEST_F(PopupTest, CtrlWClosesAPopupButNeverTheMainWindow) {
  XWindowId popup = open_popup();
  ASSERT_NE(popup, 0u);
  report("popup");  // its page is there to take the key
  x_->focus(popup);
  x_->key("ctrl+w");
  EXPECT_TRUE(wait_gone(popup)) << app_->output();

  x_->focus(main_window());
  x_->key("ctrl+w");
  // Had the key closed it, the window would be gone before it opens another.
  Rect area = x_->geometry(main_window());
  x_->click_at(area.x + 200, area.y + 100);
  EXPECT_TRUE(x_->wait_window(app_->pid(), "pop-up renamed", 30s)) << "the main window still opens pop-ups";
  EXPECT_TRUE(x_->viewable(main_window()));
  close_and_expect_exit();
}

TEST_F(PopupTest, APopupFindsAndPrintsAsTheMainWindowDoes) {
  launch("popup_find_opener.html");
  report("opener-ready");
  Rect area = x_->geometry(main_window());
  x_->click_at(area.x + 200, area.y + 100);
  auto popup = x_->wait_window(app_->pid(), "find", 30s);
  ASSERT_TRUE(popup) << "no pop-up; output:\n" << app_->output();
  report("ready");  // the pop-up's page, there to take the keys
  x_->focus(*popup);
  x_->key("ctrl+f");
  report("blur");  // the keys went to the pop-up's find bar
  x_->type("apple");
  // Typing finds "a", "ap"... on the way.
  Json found = report("found");
  while (!found.is_null() && found["text"] != "apple") found = report("found");
  EXPECT_EQ(found["id"], "one") << found.dump();
  if (const char* shots = std::getenv("QOVRA_E2E_SCREENSHOTS"))
    save_screenshot(std::filesystem::path(shots) / "popup-find.png");
  x_->key("Escape");
  x_->key("ctrl+p");
  auto dialog = x_->wait_window(app_->pid(), "Print", 30s);
  ASSERT_TRUE(dialog) << "no print dialog for the pop-up; output:\n" << app_->output();
  if (const char* shots = std::getenv("QOVRA_E2E_SCREENSHOTS"))
    save_screenshot(std::filesystem::path(shots) / "popup-print.png");
  x_->focus(*dialog);
  settled(*dialog);  // a key before the dialog is drawn may find nothing to close
  x_->key("Escape");
  EXPECT_TRUE(wait_gone(*dialog));
  close_and_expect_exit();
}

}  // namespace
}  // namespace qovra::e2e
