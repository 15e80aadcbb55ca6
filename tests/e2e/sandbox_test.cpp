// The web processes run confined, as seen from outside: a seccomp filter,
// no new privileges, namespaces of their own, and neither the home folder
// nor the profile. When the sandbox cannot start, the window says why and
// shows no page, rather than ending or running pages unconfined.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/e2e_test.hpp"
#include "support/processes.hpp"
#include "support/screenshot.hpp"

namespace qovra::e2e {
namespace {

namespace fs = std::filesystem;

// What the program sees of `path`, and what its process `pid` sees.
fs::path seen_by(pid_t pid, const fs::path& path) {
  return fs::path("/proc/" + std::to_string(pid) + "/root") / path.relative_path();
}

class SandboxTest : public E2eTest {
 protected:
  // Runs the program in a mount namespace of its own in which `setup` (a
  // shell command) has broken bubblewrap first.
  void break_bubblewrap(const std::string& setup) {
    launcher_ = {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                 setup + " && exec \"$0\""};
  }

  // A stand-in for bubblewrap on a system that forbids user namespaces.
  fs::path refusing_bubblewrap() {
    fs::path fake = root_ / "bwrap";
    std::ofstream(fake) << "#!/bin/sh\n"
                           "echo 'bwrap: No permissions to creating new namespace, likely because the kernel "
                           "does not allow non-privileged user namespaces.' >&2\n"
                           "exit 1\n";
    fs::permissions(fake, fs::perms::owner_all);
    return fake;
  }
};

TEST_F(SandboxTest, TheWebProcessesOfTheWindowAndOfAPopupAreConfinedAndSeeNothingOfHome) {
  const fs::path home_marker = root_ / "home" / "marker";
  std::ofstream(home_marker) << "private\n";
  launch("popup_opener.html");
  report("ready");
  const fs::path profile_marker = data_home_ / kIdentifier / "marker";
  std::ofstream(profile_marker) << "private\n";
  ASSERT_TRUE(fs::exists(seen_by(app_->pid(), home_marker))) << "the program itself sees the home folder";
  ASSERT_TRUE(fs::exists(seen_by(app_->pid(), profile_marker)));
  const auto main_processes = web_processes(app_->pid());
  ASSERT_FALSE(main_processes.empty()) << app_->output();

  Rect area = x_->geometry(main_window());
  x_->click_at(area.x + 200, area.y + 100);
  EXPECT_EQ(report("opened")["gotWindow"], true);
  EXPECT_EQ(report("popup")["cookie"], "signin=yes");
  ASSERT_TRUE(x_->wait_window(app_->pid(), "pop-up renamed", 30s)) << app_->output();

  const auto all = web_processes(app_->pid());
  for (pid_t web : all) {
    SCOPED_TRACE("web process " + std::to_string(web));
    EXPECT_EQ(status_field(web, "Seccomp"), "2");
    EXPECT_EQ(status_field(web, "NoNewPrivs"), "1");
    for (const char* kind : {"mnt", "pid", "net"}) {
      const std::string own = namespace_of(web, kind);
      EXPECT_FALSE(own.empty()) << kind;
      EXPECT_NE(own, namespace_of(app_->pid(), kind)) << kind;
    }
    EXPECT_FALSE(fs::exists(seen_by(web, home_marker)));
    EXPECT_FALSE(fs::exists(seen_by(web, profile_marker)));
    EXPECT_FALSE(fs::exists(seen_by(web, data_home_ / kIdentifier / "cookies.sqlite")));
  }
  close_and_expect_exit();
}

// Without bubblewrap, or where it cannot make namespaces, the window names
// what is missing and shows no page; "Try again" checks again, and brings
// the page once the system is fixed.
TEST_F(SandboxTest, WhenTheSandboxCannotStartTheWindowSaysWhyAndLoadsNothingUntilItCan) {
  struct Case {
    const char* name;
    std::string setup;
    const char* line;
    // What mends it in the program's mount namespace, if the test can.
    std::vector<std::string> fix;
  };
  const Case cases[] = {
      {"missing", "mount -t tmpfs none /usr/bin",
       "QovraChat: the web page sandbox cannot start: /usr/bin/bwrap is missing (Debian package bubblewrap)",
       {}},
      {"refusing", "mount --bind " + refusing_bubblewrap().string() + " /usr/bin/bwrap",
       "QovraChat: the web page sandbox cannot start: bubblewrap failed: bwrap: No permissions to creating new "
       "namespace",
       {"umount", "/usr/bin/bwrap"}},
  };
  for (const Case& broken : cases) {
    SCOPED_TRACE(broken.name);
    break_bubblewrap(broken.setup);
    launch("loaded.html");
    ASSERT_NE(main_window(), 0u);
    EXPECT_TRUE(app_->wait_output(broken.line, 30s)) << app_->output();
    if (const char* shots = std::getenv("QOVRA_E2E_SCREENSHOTS"))
      save_screenshot(fs::path(shots) / (std::string("sandbox-") + broken.name + ".png"));
    EXPECT_TRUE(web_processes(app_->pid()).empty());
    EXPECT_EQ(app_->output().find("cannot reach"), std::string::npos) << "nothing blames the network";

    // The button has the keys; still broken, it says so again.
    x_->focus(main_window());
    x_->key("space");
    EXPECT_TRUE(app_->wait_output(broken.line, 30s, 2)) << app_->output();
    EXPECT_TRUE(web_processes(app_->pid()).empty());
    EXPECT_TRUE(app_->running()) << app_->output();

    if (!broken.fix.empty()) {
      std::vector<std::string> words = {"--target", std::to_string(app_->pid()), "--mount"};
      words.insert(words.end(), broken.fix.begin(), broken.fix.end());
      AppProcess fix("/usr/bin/nsenter", environment(), words);
      ASSERT_EQ(fix.wait_exit(30s), 0) << fix.output();
      x_->key("space");
      report("loaded");
      EXPECT_FALSE(web_processes(app_->pid()).empty());
    }
    close_and_expect_exit();
  }
}

// The engine's own switch turns the sandbox off, and the program says so.
TEST_F(SandboxTest, TheDocumentedSwitchRunsPagesUnconfinedAndSaysSo) {
  break_bubblewrap("mount --bind " + refusing_bubblewrap().string() + " /usr/bin/bwrap");
  launch("loaded.html", {{"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1"}});
  report("loaded");
  EXPECT_NE(app_->output().find("QovraChat: WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS is set: web pages run "
                                "without the sandbox"),
            std::string::npos)
      << app_->output();
  const auto all = web_processes(app_->pid());
  ASSERT_FALSE(all.empty());
  for (pid_t web : all) EXPECT_EQ(status_field(web, "Seccomp"), "0");
  close_and_expect_exit();
}

}  // namespace
}  // namespace qovra::e2e
