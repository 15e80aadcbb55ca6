// A private display for each test process, whatever display the developer
// has: the tests expect one 1920 x 1080 screen, and a test must not move the
// developer's pointer. Under X that is an Xvfb without a window manager;
// under Wayland a headless weston with its desktop shell, given a seat and a
// control socket by the tests' own module.

#include "support/display.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace qovra::e2e {

namespace {

WaylandDisplay wayland;
bool under_wayland = false;

class PrivateDisplay : public ::testing::Environment {
 public:
  void SetUp() override {
    if (const char* scale = std::getenv("QOVRA_E2E_WAYLAND_SCALE"))
      start_weston(std::atoi(scale));
    else
      start_xvfb();
  }

  void TearDown() override {
    if (pid_ != 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (wayland.control >= 0) close(wayland.control);
    // The compositor's log stays for a look at what went wrong.
    if (!folder_.empty() && ::testing::UnitTest::GetInstance()->Passed()) {
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
  }

 private:
  void start_xvfb() {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen", "0",
                          "1920x1080x24", "-nolisten",  "tcp",      nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    ASSERT_EQ(posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ), 0)
        << "Xvfb cannot be started";
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    // Xvfb writes the display number once it accepts clients.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    setenv("DISPLAY", (":" + number).c_str(), 1);
  }

  void start_weston(int scale) {
    std::string pattern = (std::filesystem::temp_directory_path() / "qovra-weston-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    // No screen lock while a test waits, no panel over the windows.
    std::ofstream(folder_ / "weston.ini")
        << "[core]\nidle-time=0\n[shell]\npanel-position=none\nlocking=false\n";
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    wayland.control = fds[0];
    wayland.scale = scale;
    wayland.socket = (folder_ / "wayland-0").string();

    std::vector<std::string> args = {"weston",
                                     "--backend=headless-backend.so",
                                     "--width=1920",
                                     "--height=1080",
                                     "--scale=" + std::to_string(scale),
                                     "--socket=wayland-0",
                                     "--config=" + (folder_ / "weston.ini").string(),
                                     "--log=" + (folder_ / "weston.log").string(),
                                     std::string("--modules=") + QOVRA_E2E_WESTON_MODULE};
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string entry = *e;
      if (entry.rfind("XDG_RUNTIME_DIR=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0)
        env.push_back(entry);
    }
    env.push_back("XDG_RUNTIME_DIR=" + folder_.string());
    env.push_back("QOVRA_WESTON_CONTROL=" + std::to_string(fds[1]));
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    int spawned = posix_spawnp(&pid_, "weston", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    ASSERT_EQ(spawned, 0) << "weston cannot be started";
    // Weston opens its socket once its shell and the module are loaded.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    struct stat info;
    while (stat(wayland.socket.c_str(), &info) != 0) {
      ASSERT_EQ(waitpid(pid_, nullptr, WNOHANG), 0) << "weston ended; see " << (folder_ / "weston.log");
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "weston did not start";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    unsetenv("DISPLAY");
    under_wayland = true;
  }

  pid_t pid_ = 0;
  std::filesystem::path folder_;
};

const auto* const display = ::testing::AddGlobalTestEnvironment(new PrivateDisplay);

}  // namespace

const WaylandDisplay* wayland_display() { return under_wayland ? &wayland : nullptr; }

}  // namespace qovra::e2e
