#pragma once
// The test's own connection to the display: finds the program's window and
// acts on it the way a window manager or a user would.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct _XDisplay;

namespace qovra::e2e {

using XWindowId = unsigned long;

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool intersects(const Rect& other) const noexcept {
    return x < other.x + other.width && other.x < x + width && y < other.y + other.height &&
           other.y < y + height;
  }
};

class XSession {
 public:
  XSession();
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // The viewable top-level window of process `pid` with title `title`.
  std::optional<XWindowId> wait_window(pid_t pid, const std::string& title, std::chrono::milliseconds timeout);
  bool viewable(XWindowId window);
  // A viewable window that no window manager would frame (a menu, a
  // tooltip), once one shows.
  std::optional<XWindowId> wait_override_redirect(std::chrono::milliseconds timeout);
  XWindowId root();
  // A small window of the test's own in a corner of the screen, shown once
  // asked for: somewhere else for the focus to go.
  XWindowId elsewhere();
  // The resource name of the window's class (WM_CLASS).
  std::string class_name(XWindowId window);
  // The width and height of each icon the window offers (_NET_WM_ICON).
  std::vector<std::pair<unsigned long, unsigned long>> icon_sizes(XWindowId window);
  // The window's area in root coordinates.
  Rect geometry(XWindowId window);

  // What the close button of a window manager sends.
  void request_close(XWindowId window);
  void resize(XWindowId window, int width, int height);
  void move(XWindowId window, int x, int y);
  void focus(XWindowId window);
  // What a window manager does for a window that takes the focus itself
  // (WM_TAKE_FOCUS); returns once the window has taken it.
  void offer_focus(XWindowId window);

  // Real input through the XTest extension.
  void pointer_to(int x, int y);
  void button(bool pressed, unsigned int number = 1);
  void click_at(int x, int y, unsigned int number = 1);
  // Presses and releases keys named as X names them, joined by "+", the
  // modifiers first: "ctrl+shift+r", "alt+Left", "F5".
  void key(const std::string& combination);
  // Presses or releases one key alone, to hold a modifier over clicks.
  void hold(const std::string& name, bool pressed);
  // Types plain ASCII text, key by key.
  void type(const std::string& text);

 private:
  // A window manager's WM_PROTOCOLS message.
  void send_protocol(XWindowId window, const char* protocol);
  void flush();
  unsigned char keycode(const std::string& name);
  _XDisplay* display_;
  XWindowId elsewhere_ = 0;
};

}  // namespace qovra::e2e
