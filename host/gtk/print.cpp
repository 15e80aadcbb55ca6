#include "host/gtk/print.hpp"

#include "host/gtk/gobject_ptr.hpp"

namespace qovra::gtk {

namespace {

// One dialog at a time for the whole program: it is modal anyway.
bool dialog_up = false;

struct PrintJob {
  GObjectPtr<WebKitPrintOperation> operation;
  GObjectPtr<GtkWindow> parent;
};

gboolean on_idle(gpointer data) noexcept {
  auto* job = static_cast<PrintJob*>(data);
  // The window may close while the dialog is up; the job holds its own
  // references, and nothing else is touched once the dialog returns.
  if (gtk_widget_get_visible(GTK_WIDGET(job->parent.get())))
    webkit_print_operation_run_dialog(job->operation.get(), job->parent.get());
  delete job;
  dialog_up = false;
  return G_SOURCE_REMOVE;
}

}  // namespace

void print_page(WebKitWebView* web_view, GtkWindow* parent) {
  if (dialog_up) return;
  dialog_up = true;
  auto* job = new PrintJob{GObjectPtr<WebKitPrintOperation>(webkit_print_operation_new(web_view)),
                           GObjectPtr<GtkWindow>::ref(parent)};
  g_idle_add(on_idle, job);
}

}  // namespace qovra::gtk
