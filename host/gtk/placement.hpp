#pragma once
// Where a window and its web view are, as the desktop and the page see them,
// in physical pixels. UI thread only.

#include <gtk/gtk.h>

#include "host/window_query.hpp"
#include "src/config/app_config.hpp"

namespace qovra::gtk {

struct WindowFrame {
  // The window as the desktop shows it: title bar included; the invisible
  // shadow and resize margins of client-side decorations left out.
  PhysicalPosition outer_position;
  PhysicalSize outer_size;
  // The web view's area.
  PhysicalPosition inner_position;
  PhysicalSize inner_size;
};

// Measures `window`, whose content is `view`. Under Wayland a client is
// never told where its window is: both positions then count from an unknown
// origin taken as (0, 0), and only their difference is real.
WindowFrame measure_frame(GtkWindow* window, GtkWidget* view);

// Size, limits, place and state of a window not yet shown, as the settings
// ask. GTK sizes in logical pixels and scales by the monitor itself.
void place_window(GtkWindow* window, const WindowSettings& settings);

}  // namespace qovra::gtk
