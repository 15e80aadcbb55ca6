// Another program's copy, as an image editor makes one: it owns the
// clipboard (or, with "primary", the X primary selection) and offers the
// PNG file or the text named on its command line until it is ended.
//
//   qovra_e2e_clipboard_source clipboard image <file.png>
//   qovra_e2e_clipboard_source primary text <text>
//
// "ready" on standard output says the selection is its.

#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string payload;
bool image = false;

void on_get(GtkClipboard*, GtkSelectionData* selection, guint, gpointer) {
  if (image)
    gtk_selection_data_set(selection, gdk_atom_intern_static_string("image/png"), 8,
                           reinterpret_cast<const guchar*>(payload.data()), static_cast<gint>(payload.size()));
  else
    gtk_selection_data_set_text(selection, payload.c_str(), -1);
}

void on_clear(GtkClipboard*, gpointer) {}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s clipboard|primary image|text <file or text>\n", argv[0]);
    return 2;
  }
  image = std::strcmp(argv[2], "image") == 0;
  if (image) {
    gchar* bytes = nullptr;
    gsize size = 0;
    if (!g_file_get_contents(argv[3], &bytes, &size, nullptr)) return 1;
    payload.assign(bytes, size);
    g_free(bytes);
  } else {
    payload = argv[3];
  }
  GtkClipboard* clipboard = gtk_clipboard_get(std::strcmp(argv[1], "primary") == 0 ? GDK_SELECTION_PRIMARY
                                                                                     : GDK_SELECTION_CLIPBOARD);
  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  if (image)
    gtk_target_list_add(list, gdk_atom_intern_static_string("image/png"), 0, 0);
  else
    gtk_target_list_add_text_targets(list, 0);
  gint count = 0;
  GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
  if (!gtk_clipboard_set_with_data(clipboard, targets, static_cast<guint>(count), on_get, on_clear, nullptr))
    return 1;
  gtk_target_table_free(targets, count);
  gtk_target_list_unref(list);
  std::puts("ready");
  std::fflush(stdout);
  gtk_main();
  return 0;
}
