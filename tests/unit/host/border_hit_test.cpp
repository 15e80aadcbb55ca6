#include "host/border_hit.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace qovra {
namespace {

struct HitCase {
  int x, y;
  std::optional<BorderEdge> edge;
};

// A 100 x 80 window at (10, 20) with a 5-pixel border: the right and bottom
// edges are outside the window, so their borders are the last 5 pixels.
TEST(BorderHit, EdgesCornersAndClientArea) {
  const FrameRect frame{10, 20, 110, 100};
  const HitCase cases[] = {
      {50, 50, std::nullopt},          {14, 50, BorderEdge::West},      {15, 50, std::nullopt},
      {105, 50, BorderEdge::East},     {104, 50, std::nullopt},         {50, 24, BorderEdge::North},
      {50, 95, BorderEdge::South},     {14, 24, BorderEdge::NorthWest}, {105, 24, BorderEdge::NorthEast},
      {14, 95, BorderEdge::SouthWest}, {105, 95, BorderEdge::SouthEast}, {9, 50, BorderEdge::West},
  };
  for (const auto& c : cases) EXPECT_EQ(border_edge_at(frame, c.x, c.y, 5), c.edge) << c.x << "," << c.y;
}

// Narrower or lower than two borders: left and right (or top and bottom)
// at once is nowhere, not a corner.
TEST(BorderHit, WindowTooSmallToTellBordersApart) {
  EXPECT_EQ(border_edge_at({0, 0, 8, 100}, 4, 50, 5), std::nullopt);
  EXPECT_EQ(border_edge_at({0, 0, 100, 8}, 50, 4, 5), std::nullopt);
  EXPECT_EQ(border_edge_at({0, 0, 8, 100}, 4, 2, 5), std::nullopt);
}

}  // namespace
}  // namespace qovra
