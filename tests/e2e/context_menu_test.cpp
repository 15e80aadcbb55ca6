// The context menu's link entries in the real window, chosen as a user
// chooses them: each one shown does what it says.

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/e2e_test.hpp"
#include "support/screen.hpp"
#include "support/screenshot.hpp"

namespace qovra::e2e {
namespace {

class ContextMenuTest : public E2eTest {
 protected:
  // Right-clicks at `x`, `y` in the window and takes the menu's entry at
  // `position` (1 is the first) with the keyboard.
  void choose(int x, int y, int position, const char* screenshot = nullptr) {
    Rect area = x_->geometry(main_window());
    x_->click_at(area.x + x, area.y + y, 3);
    auto menu = x_->wait_override_redirect(30s);
    ASSERT_TRUE(menu) << "no context menu";
    // Keys sent before the menu has drawn its entries find none to move to.
    settled(*menu);
    if (const char* shots = std::getenv("QOVRA_E2E_SCREENSHOTS"); shots != nullptr && screenshot != nullptr)
      save_screenshot(std::filesystem::path(shots) / screenshot);
    for (int i = 0; i < position; ++i) x_->key("Down");
    x_->key("Return");
    // Gone before the next menu is looked for, which would find this one.
    for (auto deadline = std::chrono::steady_clock::now() + 30s;
         x_->viewable(*menu) && std::chrono::steady_clock::now() < deadline;)
      std::this_thread::sleep_for(50ms);  // unmapping is not announced without a window manager
    ASSERT_FALSE(x_->viewable(*menu)) << "the menu stays";
  }

  // A recording program as the desktop's default handler of web addresses;
  // the file it writes holds the addresses it was given, one a line.
  std::filesystem::path register_recording_handler() {
    auto record = root_ / "opened.txt";
    auto program = root_ / "record-open.sh";
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" << record.string() << "\"\n";
    chmod(program.c_str(), 0755);
    std::filesystem::create_directories(data_home_ / "applications");
    std::ofstream(data_home_ / "applications" / "qovra-e2e-recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << program.string()
        << " %u\nMimeType=x-scheme-handler/http;\nNoDisplay=true\n";
    std::filesystem::create_directories(config_home_);
    std::ofstream(config_home_ / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/http=qovra-e2e-recorder.desktop\n";
    return record;
  }

  // The record once it has `lines` lines.
  static std::string wait_lines(const std::filesystem::path& record, std::size_t lines) {
    std::string text;
    for (auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;) {
      std::ifstream file(record);
      std::stringstream read;
      read << file.rdbuf();
      text = read.str();
      if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) break;
      std::this_thread::sleep_for(50ms);  // another process writes it; nothing to wait on but the file
    }
    return text;
  }
};

// A left click on such a link goes where the page's scripts send it (the
// bridge's: the default browser); "Open Link" does the same, and opens no
// window of the engine's smallest size.
TEST_F(ContextMenuTest, OpenLinkOnALinkToANewWindowDoesWhatALeftClickDoes) {
  const auto record = register_recording_handler();
  launch("link_blank_menu.html");
  report("ready");
  choose(70, 55, 1);
  EXPECT_EQ(wait_lines(record, 1), app_origin() + "/loaded.html\n") << app_->output();
  choose(400, 55, 1, "open-link-menu.png");
  EXPECT_EQ(wait_lines(record, 2), app_origin() + "/loaded.html\n" + remote_origin() + "/loaded.html\n")
      << app_->output();
  EXPECT_TRUE(reports_.all("loaded").empty()) << "a window opened for the link";
  if (const char* shots = std::getenv("QOVRA_E2E_SCREENSHOTS"))
    save_screenshot(std::filesystem::path(shots) / "open-link-chosen.png");
  close_and_expect_exit();
}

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
