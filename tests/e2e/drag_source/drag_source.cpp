// A window a test can drag from, like a file manager: it offers the files
// named on its command line as a text/uri-list, or a piece of plain text.
//
//   qovra_e2e_drag_source <x> <y> files <path>...
//   qovra_e2e_drag_source <x> <y> text <text>
//
// The window is 200 x 200 at (x, y); "ready" on standard output says it is
// on screen.

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> items;
bool offer_files = false;

void on_drag_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, gpointer) {
  if (!offer_files) {
    gtk_selection_data_set_text(selection, items.front().c_str(), -1);
    return;
  }
  std::vector<gchar*> uris;
  for (const auto& path : items) uris.push_back(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  uris.push_back(nullptr);
  gtk_selection_data_set_uris(selection, uris.data());
  for (gchar* uri : uris) g_free(uri);
}

gboolean on_map_event(GtkWidget*, GdkEvent*, gpointer) {
  std::puts("ready");
  std::fflush(stdout);
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 5) return 2;
  int x = std::atoi(argv[1]);
  int y = std::atoi(argv[2]);
  offer_files = std::string(argv[3]) == "files";
  for (int i = 4; i < argc; ++i) items.emplace_back(argv[i]);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
  gtk_window_move(GTK_WINDOW(window), x, y);
  GtkWidget* area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), area);

  GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
  if (offer_files)
    gtk_target_list_add_uri_targets(targets, 0);
  else
    gtk_target_list_add_text_targets(targets, 0);
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
  gtk_drag_source_set_target_list(area, targets);
  gtk_target_list_unref(targets);
  g_signal_connect(area, "drag-data-get", G_CALLBACK(on_drag_data_get), nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(on_map_event), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
