#pragma once
// What the program's own bars over the page (find bar, downloads flyout)
// share: their distance from the window's side, and a page that shows again
// where a bar was.

#include <gtk/gtk.h>

#include "host/gtk/gobject_ptr.hpp"

namespace qovra::gtk {

// Room between a bar and the window's side.
inline constexpr int kBarEdgeMargin = 24;

// The engine draws the page again where a bar was only when asked; without
// a window manager a blank band stays until the page repaints there. Asks
// whenever `revealer` slides in or out, or moves.
inline void repaint_behind(GtkWidget* revealer, GtkWidget* page, SignalConnections& signals) {
  auto repaint =
      +[](GObject*, GParamSpec*, gpointer data) noexcept { gtk_widget_queue_draw(GTK_WIDGET(data)); };
  for (const char* change : {"notify::child-revealed", "notify::halign", "notify::valign"})
    signals.connect(revealer, change, G_CALLBACK(repaint), page);
}

}  // namespace qovra::gtk
