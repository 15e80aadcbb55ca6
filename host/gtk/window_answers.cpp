// The twenty window queries, answered from the live GTK window.

#include "host/gtk/window_host.hpp"
#include "host/gtk/monitors.hpp"
#include "host/gtk/placement.hpp"

namespace qovra::gtk {

double GtkWindowHost::scale_factor() const {
  return static_cast<double>(gtk_widget_get_scale_factor(window_.get()));
}

// Measured anew on each call, from both the window and the web view inside it. The position and
// size queries and the notices sent by the signal handlers share it, so they agree.
WindowFrame GtkWindowHost::frame() const {
  return measure_frame(GTK_WINDOW(window_.get()), GTK_WIDGET(view()));
}

QueryAnswer GtkWindowHost::answer(WindowQuery query) const {
  GtkWindow* window = GTK_WINDOW(window_.get());
  // Null until the window is realized and again after its destruction. The state then counts as 0,
  // and fullscreen, minimized and maximized all answer false.
  GdkWindow* gdk = gtk_widget_get_window(window_.get());
  GdkWindowState state = gdk != nullptr ? gdk_window_get_state(gdk) : GdkWindowState(0);
  switch (query) {
    case WindowQuery::ScaleFactor:
      return scale_factor();
    case WindowQuery::InnerPosition:
      return frame().inner_position;
    case WindowQuery::OuterPosition:
      return frame().outer_position;
    case WindowQuery::InnerSize:
      return frame().inner_size;
    case WindowQuery::OuterSize:
      return frame().outer_size;
    case WindowQuery::IsFullscreen:
      return (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    case WindowQuery::IsMinimized:
      return (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    case WindowQuery::IsMaximized:
      return (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    case WindowQuery::IsFocused:
      return gtk_window_is_active(window) != FALSE;
    case WindowQuery::IsDecorated:
      return gtk_window_get_decorated(window) != FALSE;
    case WindowQuery::IsResizable:
      return gtk_window_get_resizable(window) != FALSE;
    // GTK 3 has no per-button switches: these are the window's settings.
    case WindowQuery::IsMaximizable:
      return settings_.maximizable;
    case WindowQuery::IsMinimizable:
      return settings_.minimizable;
    case WindowQuery::IsClosable:
      return gtk_window_get_deletable(window) != FALSE;
    case WindowQuery::IsVisible:
      // The widget's own flag: a minimized window still counts as visible.
      return gtk_widget_get_visible(window_.get()) != FALSE;
    case WindowQuery::Title: {
      // GTK owns this string and gives null when no title is set, so it is copied, with null
      // becoming the empty string.
      const gchar* title = gtk_window_get_title(window);
      return std::string(title != nullptr ? title : "");
    }
    case WindowQuery::CurrentMonitor:
      return current_monitor(gdk);
    case WindowQuery::PrimaryMonitor:
      return primary_monitor(gtk_widget_get_display(window_.get()));
    case WindowQuery::AvailableMonitors:
      return all_monitors(gtk_widget_get_display(window_.get()));
    case WindowQuery::Theme:
      return theme_.current();
  }
  // Reached only by a value that matches none of the cases, since each of them returns.
  return false;
}

}  // namespace qovra::gtk
