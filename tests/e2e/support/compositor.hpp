#pragma once
// The test's line to the Wayland compositor: its own view of the program's
// window, and the acts of a user on it (tests/e2e/weston/test_seat.c).

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "support/x_session.hpp"

namespace qovra::e2e {

struct Toplevel {
  pid_t pid = 0;
  // The window geometry the client declared, in logical pixels of the
  // surface: the window as the desktop shows it, without shadows.
  Rect geometry;
  int surface_width = 0;
  int surface_height = 0;
  int scale = 1;  // of the output the surface is on
  bool focused = false;
  std::string app_id;
};

class Compositor {
 public:
  explicit Compositor(int control) : control_(control) {}

  // The topmost window, once one of process `pid` is on screen and, when a
  // test says, `wanted` holds for it.
  std::optional<Toplevel> wait_toplevel(pid_t pid, std::chrono::milliseconds timeout,
                                        const std::function<bool(const Toplevel&)>& wanted = {});
  // What the shell sends the window, in logical pixels; each returns once
  // the request is on its way to the client.
  void resize(int width, int height);
  void move(int x, int y);
  // Gives the keyboard to the window or takes it away.
  void focus(bool focused);
  // Fills the output with the window, as the shell does for a maximized one.
  void maximize();
  void request_close();

 private:
  std::optional<Toplevel> toplevel();
  std::string ask(const std::string& request);
  int control_;
};

}  // namespace qovra::e2e
