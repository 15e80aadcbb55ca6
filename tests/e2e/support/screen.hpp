#pragma once
// What a window shows, read back from the X server.

#include <cstdint>
#include <optional>
#include <vector>

#include "support/x_session.hpp"

namespace qovra::e2e {

struct Point {
  int x = 0;
  int y = 0;
};

struct Capture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row

  // How many pixels are within `tolerance` of `rgb` in each channel.
  int count(std::uint32_t rgb, int tolerance = 8) const;
  // The middle of the pixels close to `rgb`, if there are any.
  std::optional<Point> centre_of(std::uint32_t rgb, int tolerance = 8) const;
};

// The contents of `window` (in window coordinates).
Capture capture(XWindowId window);
// The contents of `window` once they differ from `from` and then hold still
// for a frame or more: a dialog that has drawn what the last input did.
Capture settled(XWindowId window, const Capture& from = {});

}  // namespace qovra::e2e
