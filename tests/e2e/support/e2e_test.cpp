#include "support/e2e_test.hpp"

#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "support/display.hpp"
#include "support/processes.hpp"

namespace qovra::e2e {

namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

void E2eTest::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qovra-e2e-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  root_ = pattern;
  data_home_ = root_ / "data";
  config_home_ = root_ / "config";
  for (const char* dir : {"home", "config", "cache", "runtime"})
    std::filesystem::create_directories(root_ / dir);
  std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all);
  // What a suite's own SetUp and TearDown do still finds its folders and
  // the display.
  if (auto gap = missing_for(*::testing::UnitTest::GetInstance()->current_test_info())) {
    if (wayland_display() == nullptr) x_ = std::make_unique<XSession>();
    GTEST_SKIP() << gap->capability << ": " << gap->reason;
  }
  // What the bus starts on demand (the accessibility bus among them) keeps
  // its sockets and files in the test's own folders, away from other tests.
  const Environment bus_environment = {{"HOME", (root_ / "home").string()},
                                       {"XDG_CACHE_HOME", (root_ / "cache").string()},
                                       {"XDG_RUNTIME_DIR", (root_ / "runtime").string()}};
  session_bus_ =
      std::make_unique<AppProcess>("/usr/bin/dbus-daemon", bus_environment,
                                   std::vector<std::string>{"--session", "--nofork", "--print-address=1"});
  ASSERT_TRUE(session_bus_->wait_output("\n", 10s)) << session_bus_->output();
  session_bus_address_ = session_bus_->output().substr(0, session_bus_->output().find('\n'));
  // The system picks the application origin's port; the remote origin
  // takes the same one on its own host, which another suite may hold.
  for (int attempt = 0; attempt < 20 && !remote_server_; ++attempt) {
    app_server_ = std::make_unique<TestServer>(kAppHost, reports_, 0);
    try {
      remote_server_ = std::make_unique<TestServer>(kRemoteHost, reports_, app_server_->port());
    } catch (const std::runtime_error&) {
      app_server_.reset();
    }
  }
  ASSERT_TRUE(remote_server_) << "no port free on both test hosts";
  set_test_port(app_server_->port());
  if (platform() == Platform::Windows) {
    x_ = std::make_unique<XSession>();
    x_->pointer_to(1919, 1079);
    set_up_windows();
    return;
  }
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
  if (app_) expect_quiet(*app_);
  app_.reset();
  if (platform() == Platform::Windows) tear_down_windows();
  remote_server_.reset();
  app_server_.reset();
  session_bus_.reset();
  if (HasFailure()) return;  // keep the folder for a look at what went wrong
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
  if (!wine_prefix_.empty()) std::filesystem::remove_all(wine_prefix_, ignored);
}

bool E2eTest::run(const std::string& program, const std::vector<std::string>& arguments, const Environment& env) {
  AppProcess command(program, env, arguments);
  const auto code = command.wait_exit(120s);
  if (code != 0) ADD_FAILURE() << program << " failed:\n" << command.output();
  return code == 0;
}

void E2eTest::set_up_windows() {
  // A prefix of the test's own, for its registry, its profile and its
  // wineserver (Wine keeps the foreground window per prefix): the
  // template's system files linked, what a program writes copied.
  const std::filesystem::path work = std::filesystem::path(QOVRA_E2E_WINE_FOLDER) / "prefixes";
  const std::string template_prefix = (std::filesystem::path(QOVRA_E2E_WINE_FOLDER) / "template").string();
  std::filesystem::create_directories(work);
  wine_prefix_ = work / root_.filename();
  ASSERT_TRUE(run(QOVRA_E2E_WINE_FIXTURE, {"copy-prefix", wine_prefix_.string(), template_prefix},
                  {{"PATH", variable("PATH")}}));

  // What the browser writes beside its profile stays in the test's folders.
  relay_ = std::make_unique<AppProcess>(
      "/usr/bin/python3",
      Environment{{"PATH", variable("PATH")},
                  {"HOME", (root_ / "home").string()},
                  {"XDG_CONFIG_HOME", config_home_.string()},
                  {"XDG_CACHE_HOME", (root_ / "cache").string()},
                  {"XDG_RUNTIME_DIR", (root_ / "runtime").string()}},
      std::vector<std::string>{QOVRA_E2E_RELAY, "--devtools", "--log", (root_ / "browser.txt").string()});
  ASSERT_TRUE(relay_->wait_output("\n", 20s)) << relay_->output();
  const std::string said = relay_->output();
  const auto colon = said.rfind(':');
  ASSERT_NE(colon, std::string::npos) << said;
  relay_port_ = said.substr(colon + 1, said.find('\n') - colon - 1);
}

void E2eTest::tear_down_windows() {
  if (wine_prefix_.empty()) return;
  // The prefix's server and every process of it end with the test.
  AppProcess("/usr/bin/wineserver", environment(), {"-k"}).wait_exit(60s);
  // The relay closes its browsers as the runtime would before it ends.
  if (relay_ && relay_->running()) {
    kill(relay_->pid(), SIGTERM);
    relay_->wait_exit(30s);
  }
  relay_.reset();
}

namespace {

// The words of a process's command line; Chromium rewrites its own as one
// line of words.
std::vector<std::string> command_words(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::vector<std::string> words;
  std::string word;
  for (char c; file.get(c);) {
    if (c != '\0' && c != ' ') {
      word += c;
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

bool has_word(const std::vector<std::string>& words, std::string_view wanted) {
  for (const auto& word : words)
    if (word == wanted) return true;
  return false;
}

bool starts_a_word(const std::vector<std::string>& words, std::string_view start) {
  for (const auto& word : words)
    if (word.starts_with(start)) return true;
  return false;
}

// The problem page's button and background in the light theme.
constexpr std::uint32_t kButtonLight = 0x2457e0;
constexpr std::uint32_t kPageLight = 0xf4f6fb;

std::string css_colour(std::uint32_t rgb) {
  return "rgb(" + std::to_string(rgb >> 16) + ", " + std::to_string((rgb >> 8) & 0xff) + ", " +
         std::to_string(rgb & 0xff) + ")";
}

}  // namespace

std::set<pid_t> E2eTest::page_processes() const {
  if (platform() == Platform::Linux) return app_ ? web_processes(app_->pid()) : std::set<pid_t>{};
  std::set<pid_t> renderers;
  if (!relay_) return renderers;
  for (pid_t pid : descendants(relay_->pid()))
    if (has_word(command_words(pid), "--type=renderer")) renderers.insert(pid);
  return renderers;
}

std::optional<pid_t> E2eTest::browser_process() const {
  if (platform() == Platform::Linux || !relay_) return std::nullopt;
  for (pid_t pid : descendants(relay_->pid())) {
    const auto words = command_words(pid);
    if (has_word(words, "--remote-debugging-pipe") && !starts_a_word(words, "--type=")) return pid;
  }
  return std::nullopt;
}

std::optional<ShownProblemPage> E2eTest::wait_problem_page(std::chrono::milliseconds timeout) {
  if (platform() == Platform::Windows) {
    // Headless Chromium draws nothing into the window: the shown document
    // is read through the browser's DevTools instead.
    auto page = ask_page({"problem-page"}, "PAGE", timeout);
    if (!page) return std::nullopt;
    if ((*page)["buttonColour"] != css_colour(kButtonLight) || (*page)["pageColour"] != css_colour(kPageLight)) {
      ADD_FAILURE() << "the problem page is not drawn in the light theme: " << *page;
      return std::nullopt;
    }
    // The web view fills the client area, which is the X window under Wine.
    return ShownProblemPage{{(*page)["button"]["x"].get<int>(), (*page)["button"]["y"].get<int>()}, *page};
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    Capture shown = capture(main_window());
    auto button = shown.centre_of(kButtonLight);
    if (button && shown.count(kButtonLight) > 1000 &&
        shown.count(kPageLight) > shown.width * shown.height / 2)
      return ShownProblemPage{*button, std::nullopt};
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(100ms);  // the screen has nothing to wait on
  }
}

void E2eTest::click_in_window(Point at) {
  Rect window = x_->geometry(main_window());
  x_->click_at(window.x + at.x, window.y + at.y);
}

std::optional<Json> E2eTest::page_accessible(const std::string& role, const std::string& name,
                                             std::chrono::milliseconds timeout) {
  return ask_page({"accessible", role, name}, "NODE", timeout);
}

std::optional<Json> E2eTest::ask_page(std::vector<std::string> question, const std::string& label,
                                      std::chrono::milliseconds timeout) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout).count();
  question.insert(question.begin(), (profile_folder() / "EBWebView" / "DevToolsActivePort").string());
  question.insert(question.begin(), QOVRA_E2E_DEVTOOLS_SCRIPT);
  question.push_back(std::to_string(seconds));
  AppProcess reader("/usr/bin/python3", {{"PATH", variable("PATH")}}, question);
  reader.wait_exit(timeout + 30s);
  const std::string output = reader.output();
  const auto line = output.find(label + " ");
  if (line == std::string::npos) return std::nullopt;
  const auto from = line + label.size() + 1;
  Json answer = Json::parse(output.substr(from, output.find('\n', from) - from), nullptr, false);
  if (!answer.is_object()) return std::nullopt;
  return answer;
}

bool E2eTest::wait_cookie_on_disk(const std::string& name, std::chrono::milliseconds timeout) {
  // WebKit keeps them in SQLite beside the profile's data; Chromium below
  // its user data folder, within half a minute of setting one.
  const auto file = platform() == Platform::Linux ? profile_folder() / "cookies.sqlite"
                                                  : profile_folder() / "EBWebView" / "Default" / "Cookies";
  for (auto deadline = std::chrono::steady_clock::now() + timeout;;) {
    std::ifstream in(file, std::ios::binary);
    if (std::string(std::istreambuf_iterator<char>(in), {}).find(name) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(200ms);  // files have no event to wait on across processes
  }
  ADD_FAILURE() << "the cookie " << name << " never reached " << file;
  return false;
}

std::filesystem::path E2eTest::profile_folder() const {
  if (platform() == Platform::Linux) return data_home_ / kIdentifier;
  // %LOCALAPPDATA% of the prefix's one user.
  for (const auto& user : std::filesystem::directory_iterator(wine_prefix_ / "drive_c" / "users"))
    if (user.path().filename() != "Public") return user.path() / "AppData" / "Local" / kIdentifier;
  return {};
}

Environment E2eTest::block_profile_folder() {
  std::ofstream(root_ / "not-a-folder") << "x";
  if (platform() == Platform::Linux) return {{"XDG_DATA_HOME", (root_ / "not-a-folder" / "data").string()}};
  run("/usr/bin/wine",
      {"reg", "add", R"(HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders)", "/v",
       "Local AppData", "/t", "REG_EXPAND_SZ", "/d", expected().file_name(root_ / "not-a-folder"), "/f"},
      environment());
  return {};
}

void E2eTest::use_dark_desktop() {
  if (platform() == Platform::Linux) {
    std::filesystem::create_directories(config_home_ / "gtk-3.0");
    std::ofstream(config_home_ / "gtk-3.0" / "settings.ini") << "[Settings]\ngtk-application-prefer-dark-theme=1\n";
    return;
  }
  run("/usr/bin/wine",
      {"reg", "add", R"(HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize)", "/v",
       "AppsUseLightTheme", "/t", "REG_DWORD", "/d", "0", "/f"},
      environment());
}

Environment E2eTest::use_scale(int factor) {
  if (platform() == Platform::Linux) return {{"GDK_SCALE", std::to_string(factor)}};
  // Read by a process when it starts.
  run("/usr/bin/wine",
      {"reg", "add", R"(HKCU\Control Panel\Desktop)", "/v", "LogPixels", "/t", "REG_DWORD", "/d",
       std::to_string(96 * factor), "/f"},
      environment());
  return {};
}

Environment E2eTest::environment() const {
  // The test's own folders, whichever program runs.
  Environment env = {
      {"QOVRA_TEST_APP_ADDRESS", app_origin() + "/"},
      {"HOME", (root_ / "home").string()},
      {"XDG_DATA_HOME", data_home_.string()},
      {"XDG_CONFIG_HOME", config_home_.string()},
      {"XDG_CACHE_HOME", (root_ / "cache").string()},
      {"XDG_RUNTIME_DIR", (root_ / "runtime").string()},
      {"LANG", "C.UTF-8"},
  };
  if (platform() == Platform::Windows) {
    env["DISPLAY"] = variable("DISPLAY");
    env["WINEPREFIX"] = wine_prefix_.string();
    env["WINEDEBUG"] = "-all";
    // No Mono or Gecko, and no menus or file types of the desktop.
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml=;winemenubuilder.exe=d";
    env["QOVRA_WV2_RELAY_PORT"] = relay_port_;
    // Wine hands addresses to the desktop through xdg-open and xdg-email,
    // found in PATH: recording stand-ins.
    env["PATH"] = std::string(QOVRA_E2E_FAKEBIN) + ":" + variable("PATH");
    env["QOVRA_FAKE_OPEN_LOG"] = (root_ / "opened.txt").string();
    return env;
  }
  // No accessibility bus on a bare X server.
  env["NO_AT_BRIDGE"] = "1";
  env["DBUS_SESSION_BUS_ADDRESS"] = session_bus_address_;
  if (wayland_display() != nullptr) {
    env["GDK_BACKEND"] = "wayland";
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
  for (const auto& [name, value] : changes) env[name] = value;
  return start_program(env);
}

AppProcess& E2eTest::start_program(const Environment& env) {
  if (platform() == Platform::Windows)
    return start("/usr/bin/wine", env,
                 {variable("QOVRA_E2E_WINDOWS_BUILD") + "/tests/win32/standin/e2e/program/QovraChat.exe"});
  if (launcher_.empty()) return start(program_, env);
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
  if (!window_) {
    window_ = x_->wait_window(app_->pid(), kTitle, 30s);
    // GTK takes the focus for a window it shows; Wine leaves that to the
    // window manager, which this display has not.
    if (window_ && platform() == Platform::Windows) x_->offer_focus(*window_);
  }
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
    // Wine lets go of the focus only to another client's window, and takes
    // it when offered as a window manager offers it.
    if (!focused)
      x_->focus(x_->elsewhere());
    else if (platform() == Platform::Windows)
      x_->offer_focus(main_window());
    else
      x_->focus(main_window());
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
