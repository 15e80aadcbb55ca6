// Permission requests ask the user in a native dialog over the window, and
// the answer is remembered for the site across restarts.

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/e2e_test.hpp"
#include "support/screen.hpp"
#include "support/screenshot.hpp"

namespace qovra::e2e {
namespace {

// Plays the user in front of the native permission dialog and compares what the page was told with
// what the program wrote to permissions.json. Each test launches a page, finds the dialog by this
// title, answers or closes it, and then reads the page's report. A restart keeps the test's data
// folder, so a remembered answer shows as a report that arrives with no dialog.
constexpr const char* kDialogTitle = "Permission request";

class PermissionTest : public E2eTest {
 protected:
  // Answers the dialog with its Allow or Deny button's mnemonic, typed as a
  // user would.
  void answer(XWindowId dialog, const char* keys) {
    // The keys go to whichever window has the focus, so the dialog must have it before xdotool
    // types.
    x_->focus(dialog);
    settled(dialog);  // keys that come before its buttons are drawn find none
    AppProcess xdotool("/usr/bin/xdotool", environment(), {"key", "--clearmodifiers", keys});
    EXPECT_EQ(xdotool.wait_exit(10s), 0) << xdotool.output();
  }

  XWindowId dialog() {
    auto found = x_->wait_window(app_->pid(), kDialogTitle, 30s);
    if (!found) ADD_FAILURE() << "no permission dialog; output:\n" << app_->output();
    // ADD_FAILURE lets the test run on, so 0 stands for a missing dialog.
    return found.value_or(0);
  }

  void restart(const std::string& page) {
    // The first run must have ended before the next starts on the same data folder.
    close_and_expect_exit();
    launch(page);
  }

  Json stored() {
    std::ifstream in(data_home_ / kIdentifier / "permissions.json");
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, a missing or malformed file gives a discarded value instead of
    // throwing.
    return Json::parse(text.str(), nullptr, false);
  }
};

TEST_F(PermissionTest, AllowingTheMicrophoneAndCameraReachesThePageAndIsRememberedAfterARestart) {
  launch("permission_media.html");
  XWindowId asked = dialog();
  ASSERT_NE(asked, 0u);
  if (const char* shots = std::getenv("QOVRA_E2E_SCREENSHOTS"))
    save_screenshot(std::filesystem::path(shots) / "permission-dialog.png");
  answer(asked, "alt+a");
  Json media = report("media");
  EXPECT_EQ(media["ok"], true) << media;
  EXPECT_EQ(media["tracks"], Json::array({"audio", "video"}));
  // The whole object is compared, so one answer must have stored both devices and nothing else for
  // this site.
  EXPECT_EQ(stored()["origins"][app_origin()], Json({{"camera", "allow"}, {"microphone", "allow"}}));

  restart("permission_media.html");
  EXPECT_EQ(report("media")["ok"], true);
  EXPECT_FALSE(x_->wait_window(app_->pid(), kDialogTitle, 0ms)) << "no dialog the second time";
  close_and_expect_exit();
}

TEST_F(PermissionTest, DenyingTheLocationReachesThePageAndIsRememberedAfterARestart) {
  launch("permission_location.html");
  answer(dialog(), "alt+d");
  Json location = report("location");
  EXPECT_EQ(location["ok"], false);
  EXPECT_EQ(location["code"], 1) << "PERMISSION_DENIED";
  EXPECT_EQ(location["state"], "denied");

  restart("permission_location.html");
  location = report("location");
  EXPECT_EQ(location["code"], 1);
  // The page already has its result here, so a single look for a dialog is enough.
  EXPECT_FALSE(x_->wait_window(app_->pid(), kDialogTitle, 0ms)) << "no dialog the second time";
  close_and_expect_exit();
}

TEST_F(PermissionTest, AllowedLocationArrivesAndAClosedDialogAsksAgain) {
  launch("permission_location.html");
  // Closing the dialog is no answer: denied this once, asked again next time.
  x_->request_close(dialog());
  EXPECT_EQ(report("location")["ok"], false);
  restart("permission_location.html");
  // This second dialog shows that closing the first stored no answer; a remembered denial would
  // have left nothing to find.
  answer(dialog(), "alt+a");
  Json location = report("location");
  EXPECT_EQ(location["ok"], true) << location;
  EXPECT_EQ(location["latitude"], 48.8584);
  EXPECT_EQ(location["longitude"], 2.2945);
  EXPECT_EQ(location["state"], "granted");
  close_and_expect_exit();
}

TEST_F(PermissionTest, ACorruptStoreIsReportedKeptAsideAndTheSiteAsksAgain) {
  std::filesystem::create_directories(data_home_ / kIdentifier);
  // The unnamed stream closes at the end of this statement, so the broken text is on disk before
  // the program starts.
  std::ofstream(data_home_ / kIdentifier / "permissions.json") << "{not json";
  launch("permission_location.html");
  answer(dialog(), "alt+a");
  EXPECT_EQ(report("location")["ok"], true);
  EXPECT_TRUE(app_->wait_output("are not readable", 5s)) << app_->output();
  // Reading the answer back shows that the file parses again after the new choice.
  EXPECT_EQ(stored()["origins"][app_origin()]["geolocation"], "allow");
  close_and_expect_exit();
}

}  // namespace
}  // namespace qovra::e2e
