// Start-up, closing and exit codes of the real program, and its profile.

#include <fstream>

#include "support/e2e_test.hpp"

namespace qovra::e2e {
namespace {

// Drives the real program with small pages and judges it from outside, by what its pages report,
// by its X windows and by its exit code and output. A test that needs a working page waits for
// that page's report before it acts, so a close request cannot arrive before the page is
// listening. The start-up failures wait for the exit code instead, then for the message behind
// this prefix.
constexpr const char* kFatal = "An error occurred while running the application: ";

using LifecycleTest = E2eTest;

TEST_F(LifecycleTest, ALabelledCloseListenerKeepsTheWindowOpen) {
  launch("close_held.html");
  report("listening");
  x_->request_close(main_window());
  Json heard = report("close-requested");
  EXPECT_EQ(heard["event"], "host://close-requested");
  EXPECT_EQ(heard["windowLabel"], "main");
  EXPECT_EQ(heard["payload"], nullptr);
  EXPECT_EQ(heard["visible"]["ok"], true) << "the window answers after the request";
  EXPECT_TRUE(app_->running());
  EXPECT_TRUE(x_->viewable(main_window()));
}

TEST_F(LifecycleTest, ClosingWithoutALabelledListenerEndsTheProgramWithZero) {
  launch("close_unlabelled.html");
  report("listening");
  close_and_expect_exit();
}

TEST_F(LifecycleTest, APageClosingItsWindowEndsTheProgramWithoutACloseRequest) {
  launch("close_by_page.html");
  report("listening");
  EXPECT_EQ(app_->wait_exit(30s), 0) << app_->output();
  EXPECT_TRUE(reports_.all("close-requested").empty());
}

TEST_F(LifecycleTest, AProfileFolderThatCannotBeCreatedEndsStartUpWith101) {
  auto& app = launch("loaded.html", block_profile_folder());
  // Where a failure box is expected, it is closed before the exit is awaited.
  if (expected().failure_box) {
    auto box = x_->wait_window(app.pid(), kTitle, 30s);
    ASSERT_TRUE(box) << "no box told the failure; output:\n" << app.output();
    x_->request_close(*box);
  }
  EXPECT_EQ(app.wait_exit(30s), 101);
  EXPECT_TRUE(app.wait_output(std::string(kFatal) + "the web view's data folder cannot be created", 5s))
      << app.output();
  // A wait of 0 ms looks without lingering, which is enough because the program has already ended.
  EXPECT_FALSE(x_->wait_window(app.pid(), kTitle, 0ms)) << "no window stays on screen";
}

TEST_F(LifecycleTest, NoDisplayEndsStartUpWith101) {
  auto& app = launch("loaded.html", {{"DISPLAY", ":9999"}});
  EXPECT_EQ(app.wait_exit(30s), 101);
  EXPECT_TRUE(app.wait_output(std::string(kFatal) + "the display cannot be opened", 5s)) << app.output();
}

TEST_F(LifecycleTest, ACookieOfTheServiceSurvivesARestart) {
  // Max-Age makes the cookie a persistent one; without it, it would be a session cookie, which
  // need not outlive the program.
  app_server_->set_root("loaded.html", "session=kept; Max-Age=3600; Path=/");
  start_program(environment());
  EXPECT_EQ(report("loaded")["cookie"], "session=kept");
  close_and_expect_exit();
  EXPECT_TRUE(std::filesystem::is_directory(profile_folder())) << profile_folder();

  // The page now comes without a cookie, so the second run can only have it from the profile.
  app_server_->set_root("loaded.html");
  window_.reset();
  start_program(environment());
  EXPECT_EQ(report("loaded")["cookie"], "session=kept");
  auto requests = app_server_->requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().cookie, "session=kept") << "sent with the first request after the restart";
  close_and_expect_exit();
}

}  // namespace
}  // namespace qovra::e2e
