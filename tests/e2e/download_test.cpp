// Downloads in the real window: into the user's download folder, never over
// a file that is already there, and nothing left of one that fails.

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "support/e2e_test.hpp"
#include "support/screen.hpp"
#include "support/screenshot.hpp"

namespace qovra::e2e {
namespace {

namespace fs = std::filesystem;

class DownloadTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    folder_ = root_ / "home" / "Saved files";
    fs::create_directories(config_home_);
    std::ofstream(config_home_ / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Saved files\"\n";
  }

  // The names in the download folder, once `done` holds for them.
  std::set<std::string> wait_names(const std::function<bool(const std::set<std::string>&)>& done) {
    std::set<std::string> names;
    for (auto deadline = std::chrono::steady_clock::now() + 30s;
         std::chrono::steady_clock::now() < deadline;) {
      names.clear();
      std::error_code ignored;
      for (const auto& entry : fs::directory_iterator(folder_, ignored))
        names.insert(entry.path().filename());
      if (done(names)) return names;
      // Files have no event to wait on across processes; look again soon.
      std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "the download folder never got there; output:\n" << app_->output();
    return names;
  }

  static std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path folder_;
};

TEST_F(DownloadTest, ATakenNameIsKeptByteForByteAndEachDownloadGetsTheNextNumber) {
  fs::create_directories(folder_);
  const std::string mine = "the user's own notes, not to be touched\n";
  std::ofstream(folder_ / "report.txt") << mine;

  launch("download_twice.html");
  auto names = wait_names([](const auto& n) { return n.size() == 3 && !n.begin()->starts_with("."); });
  EXPECT_EQ(names, (std::set<std::string>{"report.txt", "report (1).txt", "report (2).txt"}));
  EXPECT_EQ(contents(folder_ / "report.txt"), mine);
  const std::string body = TestServer::download_body(300000);
  EXPECT_TRUE(contents(folder_ / "report (1).txt") == body);
  EXPECT_TRUE(contents(folder_ / "report (2).txt") == body);
  if (const char* shots = std::getenv("QOVRA_E2E_SCREENSHOTS"))
    save_screenshot(fs::path(shots) / "downloads.png");
  close_and_expect_exit();
}

TEST_F(DownloadTest, ADownloadCutOffHalfWayLeavesNoFileAndShowsAsFailed) {
  launch("download_cut.html");
  // The folder did not exist: the program made it, and the download writes
  // to hidden partial files of its own there until it ends.
  auto names = wait_names([](const auto& n) { return !n.empty(); });
  for (const auto& name : names) EXPECT_TRUE(name.starts_with(".")) << name;

  app_server_->cut_downloads();
  EXPECT_TRUE(app_->wait_output("download failed: big.bin", 30s)) << app_->output();
  if (const char* shots = std::getenv("QOVRA_E2E_SCREENSHOTS"))
    save_screenshot(fs::path(shots) / "download-failed.png");
  EXPECT_TRUE(wait_names([](const auto& n) { return n.empty(); }).empty());
  close_and_expect_exit();
}

TEST_F(DownloadTest, ThePagesOwnControlsAtTheBottomStayClickableAndNothingIsLeftBehind) {
  constexpr std::uint32_t kPage = 0x3366cc;
  constexpr std::uint32_t kThemeBackground = 0xf6f5f4;
  launch("download_chat.html");
  report("ready");
  wait_names([](const auto& n) { return !n.empty(); });  // the download runs
  const XWindowId window = main_window();
  const auto wait_screen = [&](const std::function<bool(const Capture&)>& done) {
    for (auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;)
      if (done(capture(window))) return true;
    return false;
  };
  ASSERT_TRUE(wait_screen([&](const Capture& shown) { return shown.count(kThemeBackground, 0) > 2000; }))
      << "the downloads never showed";
  if (const char* shots = std::getenv("QOVRA_E2E_SCREENSHOTS"))
    save_screenshot(fs::path(shots) / "download-running.png");

  // The send button in the bottom right corner, where a chat page has it.
  const Rect area = x_->geometry(window);
  x_->click_at(area.x + area.width - 60, area.y + area.height - 22);
  report("sent");

  app_server_->cut_downloads();
  EXPECT_TRUE(app_->wait_output("download failed: big.bin", 30s)) << app_->output();
  // Once the downloads slide away, the page shows again where they were.
  EXPECT_TRUE(wait_screen([&](const Capture& shown) {
    return shown.count(kThemeBackground, 0) == 0 && shown.count(kPage, 0) > shown.width * (shown.height - 48);
  })) << "a band of the window stays blank";
  if (const char* shots = std::getenv("QOVRA_E2E_SCREENSHOTS"))
    save_screenshot(fs::path(shots) / "download-gone.png");
  close_and_expect_exit();
}

TEST_F(DownloadTest, TheFindBarsMatchStaysInSightWhileTheDownloadsShow) {
  constexpr std::uint32_t kThemeBackground = 0xf6f5f4;
  launch("find_download.html");
  report("ready");
  wait_names([](const auto& n) { return !n.empty(); });  // the download runs
  const XWindowId window = main_window();
  x_->focus(window);
  x_->key("ctrl+f");
  x_->type("corner");
  Json found = report("found");
  while (found["text"] != "corner") found = report("found");
  const Json& r = found["rect"];
  const Rect match{r["x"].get<int>(), r["y"].get<int>(), r["width"].get<int>(), r["height"].get<int>()};
  // Neither the find bar nor the downloads, both drawn in the theme's
  // background, lie over the match once they have moved.
  const auto covered = [&] {
    const Capture shown = capture(window);
    int count = 0;
    for (int y = match.y; y < match.y + match.height && y < shown.height; ++y)
      for (int x = match.x; x < match.x + match.width && x < shown.width; ++x)
        count += shown.pixels[static_cast<std::size_t>(y * shown.width + x)] == kThemeBackground;
    return count;
  };
  int last = covered();
  for (auto deadline = std::chrono::steady_clock::now() + 10s;
       last > 0 && std::chrono::steady_clock::now() < deadline;)
    last = covered();
  EXPECT_EQ(last, 0) << "a bar covers the match";
  if (const char* shots = std::getenv("QOVRA_E2E_SCREENSHOTS"))
    save_screenshot(fs::path(shots) / "find-with-downloads.png");
  app_server_->cut_downloads();
  EXPECT_TRUE(app_->wait_output("download failed: big.bin", 30s)) << app_->output();
  close_and_expect_exit();
}

TEST_F(DownloadTest, ADownloadStartedWhileTheFindBarIsOpenShowsWholeBelowIt) {
  constexpr std::uint32_t kThemeBackground = 0xf6f5f4;
  launch("find_then_download.html");
  report("ready");
  const XWindowId window = main_window();
  x_->focus(window);
  const Capture before = capture(window);
  x_->key("ctrl+f");
  report("blur");
  // The last row of the theme's background, in which both bars are drawn.
  const auto bars_bottom = [](const Capture& shown) {
    int bottom = 0;
    for (int y = 0; y < shown.height; ++y)
      for (int x = 0; x < shown.width; ++x)
        if (shown.pixels[static_cast<std::size_t>(y * shown.width + x)] == kThemeBackground) bottom = y + 1;
    return bottom;
  };
  const int find_bar_bottom = bars_bottom(settled(window, before));
  ASSERT_GT(find_bar_bottom, 0) << "no find bar on screen";
  x_->type("here");  // the page starts its download once this is found
  wait_names([](const auto& n) { return !n.empty(); });
  // The flyout's card (the file's name and state over its progress and
  // Cancel) is two lines of text, 32 pixels or more, all below the find
  // bar; it slides in, so look until it has.
  int bottom = 0;
  for (auto deadline = std::chrono::steady_clock::now() + 10s;
       bottom < find_bar_bottom + 32 && std::chrono::steady_clock::now() < deadline;)
    bottom = bars_bottom(capture(window));
  bottom = bars_bottom(settled(window));
  EXPECT_GE(bottom, find_bar_bottom + 32) << "the downloads are under the find bar";
  if (const char* shots = std::getenv("QOVRA_E2E_SCREENSHOTS"))
    save_screenshot(fs::path(shots) / "find-then-download.png");
  app_server_->cut_downloads();
  EXPECT_TRUE(app_->wait_output("download failed: big.bin", 30s)) << app_->output();
  close_and_expect_exit();
}

}  // namespace
}  // namespace qovra::e2e
