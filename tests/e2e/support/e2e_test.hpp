#pragma once
// The fixture of every end-to-end test: a private home for the program, the
// two test origins, and the program itself on demand. It drives either
// program (platform.hpp): the Linux one directly, the Windows one under Wine
// in a prefix of the test's own, its web view the stand-in's Chromium
// behind a relay of the test's own.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/app_process.hpp"
#include "support/compositor.hpp"
#include "support/noise.hpp"
#include "support/platform.hpp"
#include "support/screen.hpp"
#include "support/test_server.hpp"
#include "support/x_session.hpp"

namespace qovra::e2e {

inline constexpr const char* kTitle = "QovraChat";
inline constexpr const char* kIdentifier = "ai.qovra.chat-desktop";

// The problem page as the window shows it.
struct ShownProblemPage {
  Point button;  // the middle of its button, in window coordinates
  // Where the driver reads the shown document (the "page_document"
  // capability), what it says: "lang", "reason", "buttonText", "next" (the
  // line under the sentence), "seconds" (the wait it counts down from,
  // empty for none), "countdown" (that line for each second left) and
  // "address" (where its button goes, empty for a reload).
  std::optional<Json> words;
};

class E2eTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

 private:
  void set_up_windows();
  void tear_down_windows();
  // Asks the stand-in browser's DevTools about the shown page
  // (devtools/page.py): the answer on the line that starts with `label`,
  // or nothing when none comes within `timeout`.
  std::optional<Json> ask_page(std::vector<std::string> question, const std::string& label,
                               std::chrono::milliseconds timeout);
  // Runs a command to its end; false when it fails.
  bool run(const std::string& program, const std::vector<std::string>& arguments, const Environment& env);

 protected:
  // The environment the program runs with: a fresh home and XDG folders
  // under the test's own temporary folder.
  Environment environment() const;
  // Starts the program showing `page` at the application address, which
  // sets `cookie` (a Set-Cookie value) when one is given.
  AppProcess& launch(const std::string& page, const Environment& changes = {},
                     const std::string& cookie = {});
  // Starts the program under test with exactly `env`, as launch() does,
  // without choosing a page.
  AppProcess& start_program(const Environment& env);
  // Starts `program` as the program under test, in place of the last one.
  AppProcess& start(const std::string& program, const Environment& env,
                    const std::vector<std::string>& arguments = {});
  // The processes that run the program's pages: the engine's web processes,
  // or the stand-in browser's renderers.
  std::set<pid_t> page_processes() const;
  // The stand-in browser's own process, apart from its renderers
  // (Windows), once there is one.
  std::optional<pid_t> browser_process() const;
  // The problem page once the window shows it in the light theme; nothing
  // when it does not within `timeout`.
  std::optional<ShownProblemPage> wait_problem_page(std::chrono::milliseconds timeout = 30s);
  // A left click at `at`, in the window's coordinates.
  void click_in_window(Point at);
  // The object of `role` (as the desktop's accessibility bus names it) and
  // `name` in the shown page's accessibility tree, as the engine gives it
  // to a screen reader (Windows): its "role", "name" and "description".
  std::optional<Json> page_accessible(const std::string& role, const std::string& name,
                                      std::chrono::milliseconds timeout = 30s);
  // Waits until the engine has written a cookie named `name` into the
  // profile on disk, as it does some time after the page got it; fails the
  // test when it has not within `timeout`.
  bool wait_cookie_on_disk(const std::string& name, std::chrono::milliseconds timeout);
  // Where the program keeps its profile: its cookies, its data.
  std::filesystem::path profile_folder() const;
  // Makes the profile folder impossible to create; the changes to the
  // environment that do so.
  Environment block_profile_folder();
  // The desktop's own settings, as each platform keeps them: a dark theme
  // for applications; a scale of `factor` for a program started after it,
  // with the changes to the environment that set it.
  void use_dark_desktop();
  Environment use_scale(int factor);
  // The program's window, once it is on screen (X only).
  XWindowId main_window();
  // The compositor's view of the program's window, once it is on screen
  // (Wayland only).
  Toplevel shown_window();
  // What a user does to the program's window through the window manager of
  // whichever display the test runs on, in logical pixels.
  void resize_window(int width, int height);
  void move_window(int x, int y);
  void focus_window(bool focused);
  // The data of the next report of `kind` from a page; fails the test when
  // none comes in time.
  Json report(const std::string& kind, std::chrono::milliseconds timeout = 30s);
  // Closes the window as a window manager would; expects the process to end
  // with 0.
  void close_and_expect_exit();
  // Fails the test for each CRITICAL, or WARNING from GLib, GTK or WebKit,
  // that `app` wrote and `allowed_noise_` does not excuse. TearDown checks
  // the program it finds, launch() the one it replaces.
  void expect_quiet(const AppProcess& app);

  // The program launch() starts: the build's own unless a test says.
  std::string program_ = QOVRA_E2E_APP;
  // A command that launch() runs the program through, with the program's
  // path as its last word; none runs it directly.
  std::vector<std::string> launcher_;
  std::filesystem::path root_;
  // A session bus of the test's own, as a desktop session has; without one
  // the engine would start a bus for the whole display.
  std::unique_ptr<AppProcess> session_bus_;
  std::string session_bus_address_;
  std::filesystem::path data_home_;
  std::filesystem::path config_home_;
  ReportBox reports_;
  std::unique_ptr<TestServer> app_server_;
  std::unique_ptr<TestServer> remote_server_;
  std::unique_ptr<XSession> x_;          // under X
  std::unique_ptr<Compositor> wayland_;  // under Wayland
  std::unique_ptr<AppProcess> app_;
  std::optional<XWindowId> window_;
  // The Windows program's: its Wine prefix and the relay to its browser.
  std::filesystem::path wine_prefix_;
  std::unique_ptr<AppProcess> relay_;
  std::string relay_port_;
  // A test that provokes the engine's noise adds what it expects, with why.
  std::vector<AllowedNoise> allowed_noise_ = engine_noise();
};

}  // namespace qovra::e2e
