/*
 * Each mouse notice is judged afresh from the pointer's current position, and nothing is kept
 * between calls. The pointer and the window's frame are read in root coordinates, border_edge_at()
 * picks the border, and a table turns that into a cursor name and the edge GTK needs for the drag.
 */
#include "host/gtk/border_resize.hpp"

#include <array>
#include <optional>

#include "host/border_hit.hpp"

namespace qovra::gtk {

namespace {

// Logical pixels; GTK scales them like everything else.
constexpr int kResizeBorder = 5;

struct EdgeCursor {
  BorderEdge border;
  GdkWindowEdge edge;
  const char* cursor;
};

// One row for each BorderEdge value: the lookup in on_border_notice() relies on finding a match,
// so a new value needs a row here.
constexpr std::array<EdgeCursor, 8> kEdgeCursors = {{
    {BorderEdge::West, GDK_WINDOW_EDGE_WEST, "w-resize"},
    {BorderEdge::East, GDK_WINDOW_EDGE_EAST, "e-resize"},
    {BorderEdge::North, GDK_WINDOW_EDGE_NORTH, "n-resize"},
    {BorderEdge::South, GDK_WINDOW_EDGE_SOUTH, "s-resize"},
    {BorderEdge::NorthWest, GDK_WINDOW_EDGE_NORTH_WEST, "nw-resize"},
    {BorderEdge::NorthEast, GDK_WINDOW_EDGE_NORTH_EAST, "ne-resize"},
    {BorderEdge::SouthWest, GDK_WINDOW_EDGE_SOUTH_WEST, "sw-resize"},
    {BorderEdge::SouthEast, GDK_WINDOW_EDGE_SOUTH_EAST, "se-resize"},
}};

}  // namespace

void on_border_notice(GtkWindow* window, GtkWidget* surface, bool left_button_down) {
  // Null until the window is realized; there is no frame to measure before then.
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk == nullptr || gtk_window_get_decorated(window) || !gtk_window_get_resizable(window) ||
      gtk_window_is_maximized(window))
    return;
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(gdk)));
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk, &frame);
  // Right and bottom are exclusive: x = 100 and width = 800 give right = 900, while the last
  // column inside is 899.
  auto border = border_edge_at({frame.x, frame.y, frame.x + frame.width, frame.y + frame.height}, x, y,
                               kResizeBorder);
  if (!border) return;  // the page's own cursor stays
  const EdgeCursor* entry = nullptr;
  for (const auto& candidate : kEdgeCursors)
    if (candidate.border == *border) entry = &candidate;

  // An unrealized surface only misses the cursor; the drag below can still start.
  if (GdkWindow* surface_window = gtk_widget_get_window(surface)) {
    GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(gdk), entry->cursor);
    gdk_window_set_cursor(surface_window, cursor);
    // The GDK window holds its own reference, so ours is dropped; the cursor is null when the name
    // cannot be loaded.
    if (cursor != nullptr) g_object_unref(cursor);
  }
  if (left_button_down)
    gtk_window_begin_resize_drag(window, entry->edge, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
}

}  // namespace qovra::gtk
