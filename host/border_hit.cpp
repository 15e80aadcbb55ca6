/*
 * Tests the pointer against four edge strips and names a corner where two adjacent strips meet.
 */
#include "host/border_hit.hpp"

namespace qovra {

std::optional<BorderEdge> border_edge_at(const FrameRect& frame, int x, int y, int border) {
  bool left = x < frame.left + border;
  bool right = x >= frame.right - border;
  bool top = y < frame.top + border;
  bool bottom = y >= frame.bottom - border;
  // In a 10-pixel-wide frame with border 6, columns 4 and 5 lie in both side strips.
  if ((left && right) || (top && bottom)) return std::nullopt;
  if (top) return left ? BorderEdge::NorthWest : right ? BorderEdge::NorthEast : BorderEdge::North;
  if (bottom) return left ? BorderEdge::SouthWest : right ? BorderEdge::SouthEast : BorderEdge::South;
  if (left) return BorderEdge::West;
  if (right) return BorderEdge::East;
  return std::nullopt;
}

}  // namespace qovra
