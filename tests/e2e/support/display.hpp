#pragma once
// The display each test process runs its program on: a private Xvfb, or a
// private Wayland compositor when QOVRA_E2E_WAYLAND_SCALE names the scale
// of its one output.

#include <string>

namespace qovra::e2e {

struct WaylandDisplay {
  std::string socket;  // an absolute path, for WAYLAND_DISPLAY
  int control = -1;    // the test's end of the compositor module's socket
  int scale = 1;
};

// The compositor of this process, or null when the tests run under X.
const WaylandDisplay* wayland_display();

}  // namespace qovra::e2e
