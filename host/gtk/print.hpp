#pragma once
// Printing the page through the desktop's print dialog. UI thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace qovra::gtk {

// Shows the print dialog for what `web_view` shows, over `parent`, once the
// current event is handled: the dialog runs a loop of its own until it
// closes. A second call while a dialog is up does nothing.
void print_page(WebKitWebView* web_view, GtkWindow* parent);

}  // namespace qovra::gtk
