#include "host/gtk/border_resize.hpp"

#include <array>
#include <optional>

namespace qovra::gtk {

namespace {

// Logical pixels; GTK scales them like everything else.
constexpr int kResizeBorder = 5;

struct EdgeCursor {
  GdkWindowEdge edge;
  const char* cursor;
};

constexpr std::array<EdgeCursor, 8> kEdgeCursors = {{
    {GDK_WINDOW_EDGE_WEST, "w-resize"},
    {GDK_WINDOW_EDGE_EAST, "e-resize"},
    {GDK_WINDOW_EDGE_NORTH, "n-resize"},
    {GDK_WINDOW_EDGE_SOUTH, "s-resize"},
    {GDK_WINDOW_EDGE_NORTH_WEST, "nw-resize"},
    {GDK_WINDOW_EDGE_NORTH_EAST, "ne-resize"},
    {GDK_WINDOW_EDGE_SOUTH_WEST, "sw-resize"},
    {GDK_WINDOW_EDGE_SOUTH_EAST, "se-resize"},
}};

// The border under (x, y), or none for the client area and for a window
// too narrow or too low to tell its borders apart.
std::optional<GdkWindowEdge> edge_at(const GdkRectangle& frame, int x, int y) {
  bool left = x < frame.x + kResizeBorder;
  bool right = x >= frame.x + frame.width - kResizeBorder;
  bool top = y < frame.y + kResizeBorder;
  bool bottom = y >= frame.y + frame.height - kResizeBorder;
  if ((left && right) || (top && bottom)) return std::nullopt;
  if (top) return left ? GDK_WINDOW_EDGE_NORTH_WEST : right ? GDK_WINDOW_EDGE_NORTH_EAST : GDK_WINDOW_EDGE_NORTH;
  if (bottom) return left ? GDK_WINDOW_EDGE_SOUTH_WEST : right ? GDK_WINDOW_EDGE_SOUTH_EAST : GDK_WINDOW_EDGE_SOUTH;
  if (left) return GDK_WINDOW_EDGE_WEST;
  if (right) return GDK_WINDOW_EDGE_EAST;
  return std::nullopt;
}

}  // namespace

void on_border_notice(GtkWindow* window, GtkWidget* surface, bool left_button_down) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk == nullptr || gtk_window_get_decorated(window) || !gtk_window_get_resizable(window) ||
      gtk_window_is_maximized(window))
    return;
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(gdk)));
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk, &frame);
  auto edge = edge_at(frame, x, y);
  if (!edge) return;  // the page's own cursor stays

  if (GdkWindow* surface_window = gtk_widget_get_window(surface)) {
    for (const auto& entry : kEdgeCursors) {
      if (entry.edge != *edge) continue;
      GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(gdk), entry.cursor);
      gdk_window_set_cursor(surface_window, cursor);
      if (cursor != nullptr) g_object_unref(cursor);
    }
  }
  if (left_button_down) gtk_window_begin_resize_drag(window, *edge, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
}

}  // namespace qovra::gtk
