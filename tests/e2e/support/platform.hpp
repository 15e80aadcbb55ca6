#pragma once
// The two programs the suite drives: the Linux one, and the Windows one
// under Wine on the runtime stand-in. What one of them cannot be asked is a
// row of one table of capabilities, and where they answer differently by
// design a field of one table of expectations; nothing else in a test says
// which program it drives.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace qovra::e2e {

enum class Platform { Linux, Windows };

// The Windows program when QOVRA_E2E_WINDOWS_BUILD names its cross build;
// the Linux one otherwise.
Platform platform();

struct Gap {
  std::string capability;
  std::string reason;
};

// The capability that the running test needs and this platform lacks.
std::optional<Gap> missing_for(const ::testing::TestInfo& test);
// The same for one named capability, for a test that checks one part
// only where the platform has it.
std::optional<Gap> missing(const std::string& capability);

// Skips the rest of the test, naming the capability and why it is missing.
#define QOVRA_E2E_REQUIRE(capability)                                  \
  if (auto gap_ = ::qovra::e2e::missing(capability); gap_.has_value()) \
  GTEST_SKIP() << gap_->capability << ": " << gap_->reason

struct Expectations {
  // The origin of the local protocol: WebView2 has no custom schemes, so
  // the program serves it under https through the resource filter. Pages
  // naming "host://localhost" are served with this one instead.
  std::string local_origin;
  // The frame around the client area that the window's outer position and
  // size count: none on a bare X server for the Linux program; under Wine
  // the X window is the client area, while Windows counts the frame it
  // computes at 96 DPI.
  struct Frame {
    int left = 0, top = 0, right = 0, bottom = 0;
  } frame;
  // What an uncaught exception's ErrorEvent.message says before the error's
  // own text: Chromium names it "Uncaught ", WebKit does not.
  std::string uncaught;
  // The language a user of the C locale has: Wine takes it for en-US.
  std::string c_locale_language;
  // An icon the window gives the desktop: the built-in image itself, or
  // the Windows program's icon at the system's size (96 DPI).
  unsigned long window_icon = 0;
  // A start-up failure is told in a box, which the user closes, before the
  // program ends; the Linux program writes it to standard error only.
  bool failure_box = false;
  // The resource name of the window's X class.
  std::string window_class;
  // What the desktop's default handler is given for an address: the
  // recording handler of the Linux desktop gets the address, Wine's
  // hand-off calls xdg-open with it.
  std::string opened_prefix;
  // A local file as the program names it.
  std::string (*file_name)(const std::filesystem::path& path);
  // How the program tells a page's process killed from outside: WebKit
  // reports any unexpected end as a crash, WebView2 one ended by another
  // process as TERMINATED.
  std::string killed_page_process;
};

const Expectations& expected();

}  // namespace qovra::e2e
