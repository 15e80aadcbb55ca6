// The installed program, as a desktop's launcher finds and starts it: from a
// staging install of the build (the ctest fixture installs it first).

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <regex>

#include "support/e2e_test.hpp"

namespace qovra::e2e {
namespace {

const std::filesystem::path kDestdir = QOVRA_E2E_DESTDIR;

// The keys of the desktop entry's main group.
std::map<std::string, std::string> read_desktop_entry(const std::filesystem::path& file) {
  std::map<std::string, std::string> keys;
  std::ifstream in(file);
  std::string line;
  bool main_group = false;
  while (std::getline(in, line)) {
    if (line.starts_with("[")) {
      main_group = line == "[Desktop Entry]";
    } else if (main_group && !line.starts_with("#")) {
      auto equals = line.find('=');
      if (equals != std::string::npos) keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
  }
  return keys;
}

// Both halves of the window's WM_CLASS as xprop, an outside tool, reads them.
std::vector<std::string> xprop_wm_class(XWindowId window, const Environment& env) {
  AppProcess xprop("/usr/bin/xprop", env, {"-id", std::to_string(window), "WM_CLASS"});
  EXPECT_EQ(xprop.wait_exit(10s), 0) << xprop.output();
  std::vector<std::string> parts;
  const std::string out = xprop.output();
  static const std::regex quoted("\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), quoted); it != std::sregex_iterator(); ++it)
    parts.push_back((*it)[1]);
  return parts;
}

using InstallTest = E2eTest;

TEST_F(InstallTest, TheLauncherStartsTheInstalledProgramAndKnowsItsWindow) {
  const auto entry_file = kDestdir / "usr/share/applications" / (std::string(kIdentifier) + ".desktop");
  ASSERT_TRUE(std::filesystem::exists(entry_file)) << entry_file;
  auto entry = read_desktop_entry(entry_file);

  // The launcher runs Exec; the staging folder stands where / would be.
  const std::string exec = entry["Exec"];
  ASSERT_TRUE(exec.starts_with("/")) << "Exec=" << exec;
  const auto program = kDestdir / exec.substr(1);
  ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;
  EXPECT_TRUE(
      std::filesystem::exists(kDestdir / "usr/share/icons/hicolor/scalable/apps" / (entry["Icon"] + ".svg")))
      << "Icon=" << entry["Icon"];

  program_ = program.string();
  launch("loaded.html");
  report("loaded");
  // xprop asks the X server, which may hear of the class a moment after
  // the title the window was found by.
  auto wm_class = xprop_wm_class(main_window(), environment());
  for (auto deadline = std::chrono::steady_clock::now() + 10s;
       wm_class.size() < 2 && std::chrono::steady_clock::now() < deadline;)
    wm_class = xprop_wm_class(main_window(), environment());
  EXPECT_EQ(wm_class, (std::vector<std::string>{entry["StartupWMClass"], entry["StartupWMClass"]}))
      << "instance and class both match the entry's StartupWMClass";
  EXPECT_EQ(entry["StartupWMClass"], kIdentifier);
  close_and_expect_exit();
}

}  // namespace
}  // namespace qovra::e2e
