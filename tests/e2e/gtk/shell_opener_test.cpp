// Opening addresses with the desktop: a named program from PATH, started
// without a shell, and the operating system's errors.

#include "host/gtk/shell_opener.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace qovra::gtk {
namespace {

// Runs the opener against a throwaway folder that is made before each test and removed with its
// contents afterwards. One test puts a small script at the front of PATH and reads back the
// arguments it recorded; the other asks for a program and a scheme that do not exist and checks
// the error text.
class ShellOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "qovra-opener-XXXXXX").string();
    // mkdtemp fills in the X's in place, so the pattern names the real folder only after this
    // call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::string wait_file(const std::filesystem::path& path) {
    // Waits at most 200 times 25 ms, about five seconds; a file that never comes gives an empty
    // string, which fails the caller's comparison.
    for (int i = 0; i < 200 && !std::filesystem::exists(path); ++i) {
      // The started program writes it; there is nothing else to wait on.
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      g_main_context_iteration(nullptr, FALSE);  // lets the opener reap it
    }
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  std::filesystem::path root_;
  GioShellOpener opener_;
};

TEST_F(ShellOpenerTest, ANamedProgramIsFoundInPathAndGetsThePathAsItsOneArgument) {
  auto bin = root_ / "bin";
  std::filesystem::create_directories(bin);
  auto record = root_ / "args.txt";
  // The script writes a ".part" file and renames it, since wait_file looks only for existence and
  // could otherwise read half a record. printf reuses its format for each argument, the count
  // first, so one address gives "1|address|".
  std::ofstream(bin / "qovra-test-browser") << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" << record.string()
                                            << ".part\"\nmv \"" << record.string() << ".part\" \""
                                            << record.string() << "\"\n";
  chmod((bin / "qovra-test-browser").c_str(), 0755);
  std::string path = std::string(std::getenv("PATH"));
  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);

  // Spaces, quotes and shell syntax reach the program untouched.
  auto opened = opener_.open("https://ab/c?q=1 2&x='$(true)'", std::string("qovra-test-browser"));
  // Restored before the assertion, which would leave the test early with the changed PATH.
  setenv("PATH", path.c_str(), 1);
  ASSERT_TRUE(opened) << opened.error().describe();
  EXPECT_EQ(wait_file(record), "1|https://ab/c?q=1 2&x='$(true)'|");
}

TEST_F(ShellOpenerTest, FailuresAreTheSystemsDescriptionWithTheOsErrorNumber) {
  auto missing = opener_.open("https://ab/c", std::string("qovra-no-such-program"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().describe(), "No such file or directory (os error 2)");

  auto unhandled = opener_.open("qovra-no-such-scheme:ab", std::nullopt);
  ASSERT_FALSE(unhandled);
  EXPECT_TRUE(unhandled.error().describe().ends_with(")")) << unhandled.error().describe();
  EXPECT_NE(unhandled.error().describe().find(" (os error "), std::string::npos) << unhandled.error().describe();
}

}  // namespace
}  // namespace qovra::gtk
