/*
 * Settles once per process which program the tests drive, and answers from that choice what a test
 * cannot ask of it and which values to expect. Both lookups walk one table in order and let has()
 * judge each row, so a test named in several rows is given the first gap that applies. The choice,
 * the table and the expectations are function-local statics, built on first use and unchanged
 * afterwards.
 */
#include "support/platform.hpp"

#include "support/display.hpp"

#include <cstdlib>
#include <string_view>
#include <vector>

namespace qovra::e2e {

namespace {

// A row is a gap when the platform's flag is false, or when the flag is true but `in_this_run`
// says no. A row with an empty `tests` list never skips a test through missing_for(); it counts
// only when asked for by name.
struct Capability {
  const char* name;
  bool on_linux;
  bool on_windows;
  // Why a platform lacks it.
  const char* reason;
  // The tests that need it: "Suite.Name", or "Suite." for a whole suite.
  std::vector<std::string_view> tests;
  // Of a platform that has it, the runs that do.
  bool (*in_this_run)() = nullptr;
};

// These two are exact opposites, so of two rows that use them on the same platform, one is a gap
// in every run.
bool under_wayland() { return wayland_display() != nullptr; }
bool under_x() { return wayland_display() == nullptr; }

// Turning one on for a platform is its flag; every run lists the rest.
const std::vector<Capability>& capabilities() {
  // Order matters where a test is listed twice. WindowTest.AtScaleTwoEveryAnswerIsInPhysicalPixels
  // stands under "window_larger_than_screen" and "x_scale": Windows reports the first, while Linux
  // under Wayland has the first and so reports the second.
  static const std::vector<Capability> table = {
      {"page_document", false, true,
       "the Linux program's web view runs without WebKit's inspector: what it shows is read off the screen only",
       {}},
      {"browser_process", false, true,
       "WebKitGTK has no browser process apart from the program: the program is the engine's UI process",
       {"RecoveryTest.AnEndedBrowserIsStartedAgainAndThePageComesBackLoggedIn"}},
      {"renderer_memory_limit", true, false,
       "Chromium on Windows ends a renderer past its job's memory limit as OUT_OF_MEMORY; the stand-in's "
       "Chromium runs on Linux, where a renderer has no such limit and one out of memory ends as a crash",
       {"RecoveryTest.AWebProcessEndedForItsMemoryReloadsThePageLoggedIn"}},
      {"gtk_accessibility", true, false, "GTK's accessibility bridge (AT-SPI); Wine has no reader of UI Automation",
       {"AccessibilityTest.OwnControlsSayWhatTheyDoAndEscapeGivesTheKeysBackToThePage"}},
      {"keyboard_input", true, false,
       "the stand-in's headless Chromium takes no keyboard input, only emulated left clicks",
       {"KeysTest.", "FullscreenTest.", "ClipboardTest.", "UploadTest."}},
      {"engine_context_menu", true, false, "the engine's own context menu; headless Chromium draws none",
       {"ContextMenuTest."}},
      {"download_strip", true, false, "the download strip is GTK's; WebView2's downloads are the runtime's own UI",
       {"DownloadTest.", "LanguageTest.TheFindBarAndTheDownloadStripWorkInGerman"}},
      {"print_dialog", true, false, "the engine's print dialog and GTK's print operation", {"PrintTest."}},
      {"popup_windows", true, false,
       "a pop-up on the stand-in is Chromium's own headless target: no window, no scripts, no bridge",
       {"PopupTest."}},
      {"permission_dialog", true, false, "the program's permission dialog and store are GTK's; WebView2 asks itself",
       {"PermissionTest.", "LanguageTest.ThePermissionDialogIsGermanUnderAGermanLocaleAndEnglishWithoutACatalogue"}},
      {"spelling", true, false, "Enchant's dictionaries and the engine's spelling menu", {"SpellingTest."}},
      {"gtk_modules", true, false, "GTK modules planted into the program; the Windows program loads no GTK",
       {"PlantedNoiseTest."}},
      {"web_process_sandbox", true, false, "WebKit's bubblewrap confinement of the web processes", {"SandboxTest."}},
      {"gettext_catalogues", true, false,
       "catalogues found by the running program's path; the Windows program carries its texts within",
       {"LanguageTest.ACopiedProgramReadsNoCatalogueBesideIt"}},
      {"window_larger_than_screen", true, false,
       "at scale 2 the window (2560 x 1600) is larger than the 1920 x 1080 screen, and Windows cuts a window to "
       "its screen; tests/win32/window checks the window at 144 DPI on a larger one",
       {"WindowTest.AtScaleTwoEveryAnswerIsInPhysicalPixels"}},
      {"desktop_portal", true, false,
       "a theme change told by the desktop portal over D-Bus; Windows tells it by WM_SETTINGCHANGE "
       "(tests/win32/window)",
       {"ThemeTest."}},
      {"display_connection", true, false,
       "the Windows program never opens a display itself: without one Wine fails before the program runs",
       {"LifecycleTest.NoDisplayEndsStartUpWith101"}},
      {"wayland", true, false,
       "a window manager to maximize the window: only the Wayland runs have one (Wine draws on X only)",
       {"WindowTest.AMaximizedWaylandWindowLosesItsShadowNotItsTitleBar"}, under_wayland},
      {"x_scale", true, false, "GDK_SCALE is an X setting: under Wayland the scale is the output's, a run of its own",
       {"WindowTest.AtScaleTwoEveryAnswerIsInPhysicalPixels"}, under_x},
  };
  return table;
}

// The run is asked only when the platform's flag is true. For "wayland" on Linux under X the flag
// passes, under_wayland() returns false, and the capability counts as missing.
bool has(const Capability& capability) {
  const bool platform_has = platform() == Platform::Windows ? capability.on_windows : capability.on_linux;
  return platform_has && (capability.in_this_run == nullptr || capability.in_this_run());
}

// Wine by default maps drive Z: to the root of the Linux file system, so "/tmp/a.txt" becomes
// "Z:\tmp\a.txt". A relative path is first resolved against the test process's current folder,
// since the drive letter needs a full path after it.
std::string windows_file_name(const std::filesystem::path& path) {
  std::string name = "Z:" + std::filesystem::absolute(path).string();
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

std::string linux_file_name(const std::filesystem::path& path) { return path.string(); }

}  // namespace

// A variable that is set but empty counts as unset and gives Linux. The lambda runs once, so a
// change to the environment after the first call has no effect.
Platform platform() {
  static const Platform chosen = [] {
    const char* build = std::getenv("QOVRA_E2E_WINDOWS_BUILD");
    return build != nullptr && *build != '\0' ? Platform::Windows : Platform::Linux;
  }();
  return chosen;
}

std::optional<Gap> missing_for(const ::testing::TestInfo& test) {
  // The trailing dot lets one string serve as the whole-suite key and as the start of the full
  // name. Entries are compared for equality, not as prefixes: "KeysTest." covers every test of
  // KeysTest but none of a suite called KeysTestMore.
  const std::string suite = std::string(test.test_suite_name()) + ".";
  const std::string full = suite + test.name();
  for (const auto& capability : capabilities()) {
    if (has(capability)) continue;
    for (std::string_view needs : capability.tests)
      if (needs == suite || needs == full) return Gap{capability.name, capability.reason};
  }
  return std::nullopt;
}

// An unknown name comes back as a gap too, so a misspelt capability in QOVRA_E2E_REQUIRE skips the
// test and shows the reason below instead of running it.
std::optional<Gap> missing(const std::string& name) {
  for (const auto& capability : capabilities())
    if (name == capability.name) return has(capability) ? std::nullopt : std::optional(Gap{name, capability.reason});
  return Gap{name, "no such capability in the table"};
}

// Both sets are built on the first call, whichever platform runs, and the reference stays valid
// until the process ends. The designated initializers must keep the order in which Expectations
// declares its fields.
const Expectations& expected() {
  static const Expectations linux_program = {
      .local_origin = "host://localhost",
      .frame = {},
      .uncaught = "",
      .c_locale_language = "en",
      .window_icon = 500,
      .failure_box = false,
      .window_class = "ai.qovra.chat-desktop",
      .opened_prefix = "",
      .file_name = linux_file_name,
      .killed_page_process = "crashed",
  };
  // With this frame a client area of 800 x 600 counts as 808 x 627 outside: 4 + 4 across, 23 + 4
  // down.
  static const Expectations windows_program = {
      .local_origin = "https://host.localhost",
      .frame = {.left = 4, .top = 23, .right = 4, .bottom = 4},
      .uncaught = "Uncaught ",
      .c_locale_language = "en-US",
      .window_icon = 32,
      .failure_box = true,
      .window_class = "qovrachat.exe",
      .opened_prefix = "xdg-open ",
      .file_name = windows_file_name,
      .killed_page_process = "was ended",
  };
  return platform() == Platform::Windows ? windows_program : linux_program;
}

}  // namespace qovra::e2e
