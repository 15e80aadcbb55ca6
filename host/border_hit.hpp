#pragma once
// Which resize border of an undecorated window a pointer is over: the
// arithmetic both platform layers share. Pure; any thread.

#include <optional>

namespace qovra {

enum class BorderEdge { West, East, North, South, NorthWest, NorthEast, SouthWest, SouthEast };

// A window's outer rectangle: left and top inside, right and bottom just
// outside, in the same pixels as the pointer.
struct FrameRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// The border or corner under (x, y) for a border `border` pixels wide, or
// none for the client area and for a window too narrow or too low to tell
// its opposite borders apart.
std::optional<BorderEdge> border_edge_at(const FrameRect& frame, int x, int y, int border);

}  // namespace qovra
