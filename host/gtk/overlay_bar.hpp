#pragma once
// What the program's own bars over the page (find bar, downloads flyout)
// share: their distance from the window's side, a page that shows again
// where a bar was, and the find bar's match, which no bar covers.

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

// The find bar's current match with room around it, in the overlay's
// coordinates, for the other bars to stay off; none when no match is shown. Setting it lays the bars
// out again.
inline constexpr const char* kMatchKey = "qovra-find-match";
inline void show_match(GtkOverlay* overlay, const GdkRectangle* match) {
  g_object_set_data_full(G_OBJECT(overlay), kMatchKey,
                         match != nullptr ? g_memdup2(match, sizeof *match) : nullptr, g_free);
  gtk_widget_queue_resize(GTK_WIDGET(overlay));
}
inline const GdkRectangle* shown_match(GtkOverlay* overlay) {
  return static_cast<const GdkRectangle*>(g_object_get_data(G_OBJECT(overlay), kMatchKey));
}

}  // namespace qovra::gtk
