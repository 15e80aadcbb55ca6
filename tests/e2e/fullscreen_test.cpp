// A page's element full screen fills the screen with the window, and Escape
// leaves it. Full screen is the window manager's to grant, so these tests
// run a real one.

#include <cstdlib>
#include <thread>

#include "support/e2e_test.hpp"
#include "support/screenshot.hpp"

// After the test headers: Xlib's macros would break them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace qovra::e2e {
namespace {

class FullscreenTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    app_.reset();
    window_manager_.reset();
    if (display_ != nullptr) XCloseDisplay(display_);
    E2eTest::TearDown();
  }

  // Starts the window manager once the program's window is found (it then
  // takes over the windows already there).
  void start_window_manager() {
    window_manager_ = std::make_unique<AppProcess>("/usr/bin/openbox", environment());
    ASSERT_TRUE(wait_for([&] {
      return window_property(DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK");
    })) << window_manager_->output();
  }

  bool window_property(unsigned long window, const char* name, const char* containing = nullptr) {
    Atom type;
    int format;
    unsigned long count, rest;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, 64, False,
                           AnyPropertyType, &type, &format, &count, &rest, &data) != Success ||
        data == nullptr)
      return false;
    bool found = count > 0 && containing == nullptr;
    if (containing != nullptr && format == 32) {
      Atom wanted = XInternAtom(display_, containing, False);
      auto* atoms = reinterpret_cast<unsigned long*>(data);
      for (unsigned long i = 0; i < count; ++i) found = found || atoms[i] == wanted;
    }
    XFree(data);
    return found;
  }

  bool fullscreen(XWindowId window) {
    return window_property(window, "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN");
  }

  template <class Condition>
  static bool wait_for(Condition condition) {
    for (auto deadline = std::chrono::steady_clock::now() + 30s;
         std::chrono::steady_clock::now() < deadline;) {
      if (condition()) return true;
      // Another client changes the property; nothing here can wait on it.
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  void press(const char* key) {
    x_->focus(main_window());
    AppProcess xdotool("/usr/bin/xdotool", environment(), {"key", key});
    EXPECT_EQ(xdotool.wait_exit(10s), 0) << xdotool.output();
  }

  _XDisplay* display_ = nullptr;
  std::unique_ptr<AppProcess> window_manager_;
};

TEST_F(FullscreenTest, AnElementFillsTheScreenAndEscapeLeaves) {
  launch("fullscreen.html");
  report("ready");
  XWindowId window = main_window();
  start_window_manager();
  // The window manager takes the window over in its own time: a click sent
  // while it frames the window lands nowhere.
  ASSERT_TRUE(wait_for([&] { return window_property(window, "_NET_FRAME_EXTENTS") && x_->viewable(window); }));
  Rect before = x_->geometry(window);

  x_->click_at(before.x + 200, before.y + 100);
  Json entered = report("fullscreen");
  EXPECT_EQ(entered["element"], true);
  EXPECT_EQ(entered["width"], 1920);
  EXPECT_EQ(entered["isFullscreen"]["ok"], true) << "the window is in full-screen mode";
  EXPECT_TRUE(fullscreen(window));
  Rect filled = x_->geometry(window);
  EXPECT_EQ(filled.width, 1920);
  EXPECT_EQ(filled.height, 1080);
  if (const char* shots = std::getenv("QOVRA_E2E_SCREENSHOTS"))
    save_screenshot(std::filesystem::path(shots) / "fullscreen.png");

  press("Escape");
  Json left = report("fullscreen");
  EXPECT_EQ(left["element"], false);
  EXPECT_EQ(left["isFullscreen"]["ok"], false);
  EXPECT_TRUE(wait_for([&] { return !fullscreen(window); }));
  EXPECT_TRUE(wait_for([&] { return x_->geometry(window).width == before.width; }));
  close_and_expect_exit();
}

}  // namespace
}  // namespace qovra::e2e
