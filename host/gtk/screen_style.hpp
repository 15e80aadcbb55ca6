#pragma once
// Style sheets of the program's own overlays (download strip, find bar):
// given to the whole screen, so the labels and buttons inside them match too.

#include <gtk/gtk.h>

namespace qovra::gtk {

inline void add_screen_style(GtkWidget* widget, const char* css) {
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(widget), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

}  // namespace qovra::gtk
