#pragma once
// Border resizing for undecorated windows, which have no frame to grab:
// the page's mouse notices say where the pointer is. UI thread only.

#include <gtk/gtk.h>

namespace qovra::gtk {

// Acts on one of the page's mouse notices for `window`: over a border of an
// undecorated, resizable, unmaximized window it shows the resize cursor on
// `surface` and, for a press of the left button, starts resizing that
// border. Anywhere else it changes nothing.
void on_border_notice(GtkWindow* window, GtkWidget* surface, bool left_button_down);

}  // namespace qovra::gtk
