/*
 * Copies a window's pixels from the X server and searches them by colour. capture opens its own
 * display connection for each picture and returns an empty Capture when it cannot get one; settled
 * calls it repeatedly until the picture has changed and then stopped changing.
 */
#include "support/screen.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdlib>

namespace qovra::e2e {

namespace {

// Compares channel by channel: with a tolerance of 8, 0x101010 matches 0x181818 but not 0x181819.
bool close_to(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16}) {
    int d = static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff);
    if (std::abs(d) > tolerance) return false;
  }
  return true;
}

}  // namespace

int Capture::count(std::uint32_t rgb, int tolerance) const {
  int n = 0;
  for (auto p : pixels) n += close_to(p, rgb, tolerance) ? 1 : 0;
  return n;
}

// The medians of x and y are taken separately, so for a ring or an L shape the point can lie on a
// pixel of another colour.
std::optional<Point> Capture::centre_of(std::uint32_t rgb, int tolerance) const {
  // The median, so a few stray pixels of the colour elsewhere do not move it.
  std::vector<int> xs, ys;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (close_to(pixels[static_cast<std::size_t>(y * width + x)], rgb, tolerance)) {
        xs.push_back(x);
        ys.push_back(y);
      }
  if (xs.empty()) return std::nullopt;
  std::nth_element(xs.begin(), xs.begin() + static_cast<long>(xs.size() / 2), xs.end());
  std::nth_element(ys.begin(), ys.begin() + static_cast<long>(ys.size() / 2), ys.end());
  return Point{xs[xs.size() / 2], ys[ys.size() / 2]};
}

Capture capture(XWindowId window) {
  Capture out;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return out;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) != 0) {
    // Xlib's default error handler ends the program if the window is not viewable; a null image is
    // seen here only under a handler that returns, such as the one XSession installs.
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image != nullptr) {
      out.width = attributes.width;
      out.height = attributes.height;
      out.pixels.reserve(static_cast<std::size_t>(out.width * out.height));
      for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
          out.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xffffff));
      XDestroyImage(image);
    }
  }
  XCloseDisplay(display);
  return out;
}

// Each of the two waits gives up after 10 seconds and the last picture is returned anyway, so a
// caller cannot take the result as proof of a change. With the default, empty from, the first wait
// ends at the first capture that has pixels.
Capture settled(XWindowId window, const Capture& from) {
  using namespace std::chrono_literals;
  Capture last = capture(window);
  for (auto deadline = std::chrono::steady_clock::now() + 10s;
       last.pixels == from.pixels && std::chrono::steady_clock::now() < deadline;)
    last = capture(window);
  for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(100ms);  // a frame or more between looks
    Capture next = capture(window);
    if (next.pixels == last.pixels) break;
    last = std::move(next);
  }
  return last;
}

}  // namespace qovra::e2e
