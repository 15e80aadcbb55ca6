/*
 * Builds a separate world for each test and drives the program in it. SetUp makes the folders,
 * then the session bus, whose address the program's environment needs, then the two servers, and
 * last either the Wayland or the X connection. Later methods pick their path by whether the
 * Wayland one exists. Launching sets the page first and then starts the process; the window is
 * looked up on demand, and what the page says arrives through the shared report box.
 */
#include "support/e2e_test.hpp"

#include <cstdlib>

#include "support/display.hpp"

namespace qovra::e2e {

void E2eTest::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qovra-e2e-XXXXXX").string();
  // mkdtemp writes the final name over the X's, so it needs the string's own buffer.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  root_ = pattern;
  data_home_ = root_ / "data";
  config_home_ = root_ / "config";
  for (const char* dir : {"home", "config", "cache", "runtime"})
    std::filesystem::create_directories(root_ / dir);
  std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all);
  // What the bus starts on demand (the accessibility bus among them) keeps
  // its sockets and files in the test's own folders, away from other tests.
  const Environment bus_environment = {{"HOME", (root_ / "home").string()},
                                       {"XDG_CACHE_HOME", (root_ / "cache").string()},
                                       {"XDG_RUNTIME_DIR", (root_ / "runtime").string()}};
  // With --nofork the bus stays the direct child, so destroying this object ends the bus itself.
  session_bus_ =
      std::make_unique<AppProcess>("/usr/bin/dbus-daemon", bus_environment,
                                   std::vector<std::string>{"--session", "--nofork", "--print-address=1"});
  // The newline shows that the address has been written in full; the next line keeps the text
  // before it.
  ASSERT_TRUE(session_bus_->wait_output("\n", 10s)) << session_bus_->output();
  session_bus_address_ = session_bus_->output().substr(0, session_bus_->output().find('\n'));
  app_server_ = std::make_unique<TestServer>(kAppHost, reports_);
  remote_server_ = std::make_unique<TestServer>(kRemoteHost, reports_);
  if (const WaylandDisplay* display = wayland_display()) {
    // A desktop's Wayland socket is a name in the runtime folder, and the
    // engine's sandbox lets its web processes reach it only there.
    std::filesystem::create_symlink(display->socket, root_ / "runtime" / "wayland-0");
    wayland_ = std::make_unique<Compositor>(display->control);
    return;
  }
  x_ = std::make_unique<XSession>();
  // Out of the way of every window, so focus only moves when a test says.
  x_->pointer_to(1919, 1079);
}

void E2eTest::TearDown() {
  // Must come before the reset, which discards the collected output. A failure added here also
  // keeps the folder below.
  if (app_) expect_quiet(*app_);
  app_.reset();
  remote_server_.reset();
  app_server_.reset();
  session_bus_.reset();
  if (HasFailure()) return;  // keep the folder for a look at what went wrong
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

Environment E2eTest::environment() const {
  // Built from nothing, since the child gets exactly this map: a variable of the developer's shell
  // reaches the program only if it is listed here or inherited below.
  Environment env = {
      {"HOME", (root_ / "home").string()},
      {"XDG_DATA_HOME", data_home_.string()},
      {"XDG_CONFIG_HOME", config_home_.string()},
      {"XDG_CACHE_HOME", (root_ / "cache").string()},
      {"XDG_RUNTIME_DIR", (root_ / "runtime").string()},
      {"LANG", "C.UTF-8"},
      // No accessibility bus on a bare X server.
      {"NO_AT_BRIDGE", "1"},
      {"DBUS_SESSION_BUS_ADDRESS", session_bus_address_},
  };
  if (wayland_display() != nullptr) {
    env["GDK_BACKEND"] = "wayland";
    // A bare name is resolved inside XDG_RUNTIME_DIR, where SetUp put the link to the compositor's
    // socket.
    env["WAYLAND_DISPLAY"] = "wayland-0";
  } else {
    env["GDK_BACKEND"] = "x11";
  }
  for (const char* inherited : {"DISPLAY", "PATH", "XAUTHORITY"})
    if (const char* value = std::getenv(inherited)) env[inherited] = value;
  return env;
}

AppProcess& E2eTest::launch(const std::string& page, const Environment& changes, const std::string& cookie) {
  app_server_->set_root(page, cookie);
  Environment env = environment();
  // Changes win over the defaults: {"LANG", "en_US.UTF-8"} replaces C.UTF-8.
  for (const auto& [name, value] : changes) env[name] = value;
  if (launcher_.empty()) return start(program_, env);
  // A launcher of {"a", "b"} runs a with the arguments b and the program's path.
  std::vector<std::string> words(launcher_.begin() + 1, launcher_.end());
  words.push_back(program_);
  return start(launcher_.front(), env, words);
}

AppProcess& E2eTest::start(const std::string& program, const Environment& env,
                           const std::vector<std::string>& arguments) {
  // The remembered window belongs to the previous process; keeping it would send later clicks and
  // keys to a stale id.
  window_.reset();
  if (app_) expect_quiet(*app_);
  // The new process starts before the assignment destroys the old one, so the two overlap briefly.
  app_ = std::make_unique<AppProcess>(program, env, arguments);
  return *app_;
}

XWindowId E2eTest::main_window() {
  // Only a window that was found is remembered; after a timeout the next call searches again.
  if (!window_) window_ = x_->wait_window(app_->pid(), kTitle, 30s);
  if (!window_) ADD_FAILURE() << "the window never showed; output:\n" << app_->output();
  return window_.value_or(0);
}

Toplevel E2eTest::shown_window() {
  auto shown = wayland_->wait_toplevel(app_->pid(), 30s);
  if (!shown) ADD_FAILURE() << "the window never showed; output:\n" << app_->output();
  return shown.value_or(Toplevel{});
}

void E2eTest::resize_window(int width, int height) {
  if (wayland_) {
    // Called for its wait alone: the compositor's commands name no window, so the program's must
    // be on screen first.
    shown_window();
    wayland_->resize(width, height);
  } else {
    x_->resize(main_window(), width, height);
  }
}

void E2eTest::move_window(int x, int y) {
  if (wayland_) {
    shown_window();
    wayland_->move(x, y);
  } else {
    x_->move(main_window(), x, y);
  }
}

void E2eTest::focus_window(bool focused) {
  if (wayland_) {
    shown_window();
    wayland_->focus(focused);
  } else {
    // Giving the focus to the root window takes it from the program.
    x_->focus(focused ? main_window() : x_->root());
  }
}

Json E2eTest::report(const std::string& kind, std::chrono::milliseconds timeout) {
  auto data = reports_.take(kind, timeout);
  if (!data) {
    ADD_FAILURE() << "no report \"" << kind << "\" from the page; output:\n" << (app_ ? app_->output() : "");
    // A null value lets the test go on after the failure, and a loop waiting for a certain text
    // can stop on it.
    return Json();
  }
  return *data;
}

void E2eTest::close_and_expect_exit() {
  if (wayland_) {
    shown_window();
    wayland_->request_close();
  } else {
    x_->request_close(main_window());
  }
  // A timeout gives an empty optional, which is not equal to 0, so a program that hangs fails here
  // as well.
  EXPECT_EQ(app_->wait_exit(30s), 0) << app_->output();
}

void E2eTest::expect_quiet(const AppProcess& app) {
  for (const auto& line : unexpected_noise(app.output(), allowed_noise_))
    ADD_FAILURE() << "the program wrote: " << line;
}

}  // namespace qovra::e2e
