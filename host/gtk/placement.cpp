#include "host/gtk/placement.hpp"

#include <cmath>

#include <gdk/gdkwayland.h>

#include <algorithm>

namespace qovra::gtk {

namespace {

GdkRectangle area_in(GtkWidget* widget, GtkWidget* window) {
  GtkAllocation allocation;
  gtk_widget_get_allocation(widget, &allocation);
  GdkRectangle area{0, 0, allocation.width, allocation.height};
  gtk_widget_translate_coordinates(widget, window, 0, 0, &area.x, &area.y);
  return area;
}

struct Visible {
  GtkWidget* content;
  GtkWidget* window;
  GdkRectangle area;
};

// With client-side decorations the window draws its own title bar, an
// internal child that only the container walk that includes internals sees
// (with popovers, which lie over the window and add nothing to it).
void add_title_bar(GtkWidget* child, gpointer data) {
  auto* visible = static_cast<Visible*>(data);
  if (child == visible->content || !gtk_widget_get_mapped(child) ||
      !gtk_style_context_has_class(gtk_widget_get_style_context(child), GTK_STYLE_CLASS_TITLEBAR))
    return;
  GdkRectangle bar = area_in(child, visible->window);
  gdk_rectangle_union(&visible->area, &bar, &visible->area);
}

std::uint32_t physical(int logical, int scale) {
  return static_cast<std::uint32_t>(std::max(logical, 0) * scale);
}

}  // namespace

WindowFrame measure_frame(GtkWindow* window, GtkWidget* view) {
  GtkWidget* widget = GTK_WIDGET(window);
  int scale = gtk_widget_get_scale_factor(widget);
  GdkWindow* surface = gtk_widget_get_window(widget);
  WindowFrame frame;
  if (surface == nullptr || view == nullptr || !gtk_widget_get_realized(view)) {
    // Not on screen yet: the size it will ask for.
    int width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    frame.inner_size = frame.outer_size = {physical(width, scale), physical(height, scale)};
    return frame;
  }

  GdkRectangle content = area_in(view, widget);
  Visible visible{gtk_bin_get_child(GTK_BIN(window)), widget, content};
  gtk_container_forall(GTK_CONTAINER(window), add_title_bar, &visible);
  const GdkRectangle& shown = visible.area;
  int surface_width = gdk_window_get_width(surface);
  int surface_height = gdk_window_get_height(surface);
  bool has_margins = shown.x > 0 || shown.y > 0 || shown.x + shown.width < surface_width ||
                     shown.y + shown.height < surface_height;

  bool wayland = GDK_IS_WAYLAND_DISPLAY(gdk_window_get_display(surface));

  GdkRectangle outer;  // logical, on the screen
  if (wayland) {
    outer = {0, 0, shown.width, shown.height};
  } else if (has_margins) {
    // Client-side decorations on X11: no frame of the window manager's.
    int x = 0, y = 0;
    gdk_window_get_origin(surface, &x, &y);
    outer = {x + shown.x, y + shown.y, shown.width, shown.height};
  } else {
    // The window manager's frame, if it draws one, around the surface.
    gdk_window_get_frame_extents(surface, &outer);
  }
  // On X11 the surface's place on the screen plus the view's offset in it;
  // under Wayland the view's offset from the window's unknown origin.
  int view_x = 0, view_y = 0;
  if (wayland) {
    view_x = content.x - shown.x;
    view_y = content.y - shown.y;
  } else {
    gdk_window_get_origin(surface, &view_x, &view_y);
    view_x += content.x;
    view_y += content.y;
  }

  frame.outer_position = {outer.x * scale, outer.y * scale};
  frame.outer_size = {physical(outer.width, scale), physical(outer.height, scale)};
  frame.inner_position = {view_x * scale, view_y * scale};
  frame.inner_size = {physical(content.width, scale), physical(content.height, scale)};
  return frame;
}

void place_window(GtkWindow* window, const WindowSettings& s) {
  gtk_window_set_default_size(window, static_cast<int>(std::lround(s.inner_width)),
                              static_cast<int>(std::lround(s.inner_height)));
  GdkGeometry hints{};
  int hint_mask = 0;
  if (s.min_width && s.min_height) {
    hints.min_width = static_cast<int>(std::lround(*s.min_width));
    hints.min_height = static_cast<int>(std::lround(*s.min_height));
    hint_mask |= GDK_HINT_MIN_SIZE;
  }
  if (s.max_width && s.max_height) {
    hints.max_width = static_cast<int>(std::lround(*s.max_width));
    hints.max_height = static_cast<int>(std::lround(*s.max_height));
    hint_mask |= GDK_HINT_MAX_SIZE;
  }
  if (hint_mask != 0)
    gtk_window_set_geometry_hints(window, nullptr, &hints, static_cast<GdkWindowHints>(hint_mask));
  if (s.x && s.y)
    gtk_window_move(window, static_cast<int>(std::lround(*s.x)), static_cast<int>(std::lround(*s.y)));
  if (s.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(window, s.resizable);
  gtk_window_set_deletable(window, s.closable);
  gtk_window_set_decorated(window, s.decorations);
  gtk_window_set_keep_above(window, s.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, s.skip_taskbar);
  if (s.maximized) gtk_window_maximize(window);
  if (s.fullscreen) gtk_window_fullscreen(window);
  // Capture exclusion (content protection) has no X11 equivalent.
}

}  // namespace qovra::gtk
