// The context menu's link entries in the real window, chosen as a user
// chooses them: each one shown does what it says.

#include <fstream>
#include <thread>

#include "support/e2e_test.hpp"

namespace qovra::e2e {
namespace {

class ContextMenuTest : public E2eTest {
 protected:
  // Right-clicks at `x`, `y` in the window and takes the menu's entry at
  // `position` (1 is the first) with the keyboard.
  void choose(int x, int y, int position) {
    Rect area = x_->geometry(main_window());
    x_->click_at(area.x + x, area.y + y, 3);
    ASSERT_TRUE(x_->wait_override_redirect(30s)) << "no context menu";
    for (int i = 0; i < position; ++i) x_->key("Down");
    x_->key("Return");
  }
};

TEST_F(ContextMenuTest, DownloadLinkedFileAndOpenLinkInNewWindowWork) {
  const auto folder = root_ / "home" / "Saved files";
  std::filesystem::create_directories(config_home_);
  std::ofstream(config_home_ / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Saved files\"\n";
  launch("link_menu.html");
  report("ready");

  // Open Link, Open Link in New Window, Download Linked File, Copy Link Location.
  choose(60, 55, 3);
  bool saved = false;
  for (auto deadline = std::chrono::steady_clock::now() + 30s;
       !saved && std::chrono::steady_clock::now() < deadline;) {
    saved = std::filesystem::exists(folder / "menu.txt");
    if (!saved) std::this_thread::sleep_for(50ms);  // files have no event to wait on across processes
  }
  EXPECT_TRUE(saved) << app_->output();

  choose(370, 55, 2);
  auto opened = x_->wait_window(app_->pid(), "loaded", 30s);
  ASSERT_TRUE(opened) << "no window for the link; output:\n" << app_->output();
  // The size a page's window.open without features gets: the opener's.
  Rect size = x_->geometry(*opened);
  Rect main = x_->geometry(main_window());
  EXPECT_EQ(size.width, main.width);
  EXPECT_EQ(size.height, main.height);
  close_and_expect_exit();
}

}  // namespace
}  // namespace qovra::e2e
