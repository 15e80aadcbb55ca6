// A GTK module that logs one CRITICAL as the program starts: the noise the
// harness must catch.
#include <gmodule.h>

G_MODULE_EXPORT void gtk_module_init(gint* argc, gchar*** argv);

void gtk_module_init(gint* argc, gchar*** argv) {
  (void)argc;
  (void)argv;
  g_log("Gtk", G_LOG_LEVEL_CRITICAL, "planted by the test: gtk_widget_event: assertion failed");
}
