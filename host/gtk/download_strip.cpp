#include "host/gtk/download_strip.hpp"

#include "host/gtk/accessible.hpp"
#include "host/gtk/overlay_bar.hpp"
#include "host/gtk/screen_style.hpp"

#include <gio/gio.h>
#include <glib/gi18n-lib.h>

#include <algorithm>

namespace qovra::gtk {

namespace {

constexpr guint kHideAfterSeconds = 8;
constexpr const char* kStyle =
    ".qovra-downloads { background-color: @theme_bg_color; border: 1px solid @borders; border-top: none;"
    " border-radius: 0 0 6px 6px; padding: 4px 4px 6px 8px; box-shadow: 0 1px 4px alpha(black, 0.15); }"
    ".qovra-downloads .failed { color: @error_color; }";

std::string file_uri(const std::filesystem::path& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string out = uri != nullptr ? uri : "";
  g_free(uri);
  return out;
}

void open_with_default(const std::string& uri) {
  GErrorPtr error;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, error.out()))
    g_printerr("cannot open %s: %s\n", uri.c_str(), error.message());
}

void on_show_items(GObject* bus, GAsyncResult* result, gpointer data) noexcept {
  auto* folder = static_cast<std::string*>(data);
  GErrorPtr error;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.out());
  if (reply != nullptr)
    g_variant_unref(reply);
  else
    open_with_default(*folder);
  delete folder;
}

// The file manager selects the file when it offers the common D-Bus
// interface for it; otherwise the folder opens in the default handler.
void show_in_folder(const std::filesystem::path& file) {
  std::string folder = file_uri(file.parent_path());
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus) {
    open_with_default(folder);
    return;
  }
  std::string uri = file_uri(file);
  const gchar* uris[] = {uri.c_str(), nullptr};
  g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_show_items,
                         new std::string(folder));
}

}  // namespace

class DownloadStrip::Line {
 public:
  Line(const std::string& name, std::function<void()> cancel) : cancel_(std::move(cancel)) {
    // A card of two rows: the name with its state, then the progress bar or
    // what can be done with the file.
    row = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
    GtkWidget* top = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    GtkWidget* bottom = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    name_ = gtk_label_new(name.c_str());
    gtk_label_set_ellipsize(GTK_LABEL(name_), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_max_width_chars(GTK_LABEL(name_), 28);
    gtk_label_set_xalign(GTK_LABEL(name_), 0);
    status_ = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(status_), 1);
    gtk_label_set_ellipsize(GTK_LABEL(status_), PANGO_ELLIPSIZE_END);
    gtk_label_set_max_width_chars(GTK_LABEL(status_), 24);
    gtk_style_context_add_class(gtk_widget_get_style_context(status_), "dim-label");
    bar_ = gtk_progress_bar_new();
    gtk_widget_set_size_request(bar_, 200, -1);
    gtk_widget_set_valign(bar_, GTK_ALIGN_CENTER);
    cancel_button_ = gtk_button_new_with_label(_("Cancel"));
    // TRANSLATORS: opens a downloaded file in its default application.
    open_ = gtk_button_new_with_label(_("Open"));
    // TRANSLATORS: shows a downloaded file in the file manager.
    folder_ = gtk_button_new_with_label(_("Show in folder"));
    gtk_box_pack_start(GTK_BOX(top), name_, TRUE, TRUE, 0);
    gtk_box_pack_end(GTK_BOX(top), status_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(bottom), bar_, TRUE, TRUE, 0);
    for (GtkWidget* button : {cancel_button_, open_, folder_}) {
      gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
      gtk_box_pack_start(GTK_BOX(bottom), button, FALSE, FALSE, 0);
    }
    gtk_box_pack_start(GTK_BOX(row), top, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), bottom, FALSE, FALSE, 0);
    gtk_widget_show_all(row);
    gtk_widget_hide(open_);
    gtk_widget_hide(folder_);
    name_controls(name);
    signals_.connect(cancel_button_, "clicked", G_CALLBACK(on_cancel), this);
    signals_.connect(open_, "clicked", G_CALLBACK(on_open), this);
    signals_.connect(folder_, "clicked", G_CALLBACK(on_folder), this);
  }

  void progress(double fraction, const std::string& detail) {
    if (fraction < 0)
      gtk_progress_bar_pulse(GTK_PROGRESS_BAR(bar_));
    else
      gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar_), std::clamp(fraction, 0.0, 1.0));
    gtk_label_set_text(GTK_LABEL(status_), detail.c_str());
  }

  void settle(const std::string& status, const std::filesystem::path* file) {
    running = false;
    gtk_widget_hide(bar_);
    gtk_widget_hide(cancel_button_);
    gtk_label_set_text(GTK_LABEL(status_), status.c_str());
    if (file != nullptr) {
      file_ = *file;
      gtk_label_set_text(GTK_LABEL(name_), file->filename().c_str());
      name_controls(file->filename().string());
      gtk_widget_show(open_);
      gtk_widget_show(folder_);
    } else {
      gtk_style_context_add_class(gtk_widget_get_style_context(status_), "failed");
    }
  }

  GtkWidget* row;  // owned by the strip's box
  bool running = true;

 private:
  // The buttons of every line look alike; their names say which file each
  // one is for, so that a screen reader's list of buttons tells them apart.
  void name_controls(const std::string& file) {
    /* TRANSLATORS: %s is the file name */
    describe(bar_, format(_("Downloading %s"), file.c_str()), _("How much of the file has arrived"));
    /* TRANSLATORS: %s is the file name */
    describe(cancel_button_, format(_("Cancel %s"), file.c_str()),
             _("Stops the download and deletes what arrived"));
    /* TRANSLATORS: %s is the file name */
    describe(open_, format(_("Open %s"), file.c_str()), _("Opens the file in the application for its kind"));
    /* TRANSLATORS: %s is the file name */
    describe(folder_, format(_("Show %s in folder"), file.c_str()),
             _("Opens the folder that holds the file, with the file selected"));
  }

  static void on_cancel(GtkButton*, gpointer data) noexcept {
    auto* self = static_cast<Line*>(data);
    try {
      if (self->running && self->cancel_) self->cancel_();
    } catch (...) {
    }
  }
  static void on_open(GtkButton*, gpointer data) noexcept {
    try {
      open_with_default(file_uri(static_cast<Line*>(data)->file_));
    } catch (...) {
    }
  }
  static void on_folder(GtkButton*, gpointer data) noexcept {
    try {
      show_in_folder(static_cast<Line*>(data)->file_);
    } catch (...) {
    }
  }

  std::function<void()> cancel_;
  GtkWidget* name_;
  GtkWidget* bar_;
  GtkWidget* status_;
  GtkWidget* cancel_button_;
  GtkWidget* open_;
  GtkWidget* folder_;
  std::filesystem::path file_;
  SignalConnections signals_;
};

DownloadStrip::DownloadStrip(GtkOverlay* overlay) : overlay_(overlay) {
  revealer_ = gtk_revealer_new();
  gtk_revealer_set_transition_type(GTK_REVEALER(revealer_), GTK_REVEALER_TRANSITION_TYPE_SLIDE_DOWN);

  GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  bar_ = bar;
  gtk_style_context_add_class(gtk_widget_get_style_context(bar), "qovra-downloads");
  describe_group(bar, ATK_ROLE_PANEL, _("Downloads"), _("The files the page downloaded"));
  // For the lines' labels too, which a provider on the bar alone misses.
  add_screen_style(GTK_WIDGET(overlay), kStyle);
  lines_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  GtkWidget* close = gtk_button_new_from_icon_name("window-close-symbolic", GTK_ICON_SIZE_MENU);
  gtk_button_set_relief(GTK_BUTTON(close), GTK_RELIEF_NONE);
  // TRANSLATORS: tooltip of the download strip's close button.
  gtk_widget_set_tooltip_text(close, _("Close"));
  describe(close, _("Close downloads"), _("Hides the downloads and goes back to the page (Escape)"));
  gtk_widget_set_valign(close, GTK_ALIGN_START);
  gtk_box_pack_start(GTK_BOX(bar), lines_, TRUE, TRUE, 0);
  gtk_box_pack_end(GTK_BOX(bar), close, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(revealer_), bar);
  gtk_widget_show_all(bar);
  gtk_overlay_add_overlay(overlay, revealer_);
  gtk_widget_show(revealer_);
  signals_.connect(close, "clicked", G_CALLBACK(on_close), this);
  signals_.connect(overlay, "get-child-position", G_CALLBACK(on_child_position), this);
  repaint_behind(revealer_, gtk_bin_get_child(GTK_BIN(overlay)), signals_);
  // Keys on any of the strip's buttons come up through the bar.
  signals_.connect(bar, "key-press-event", G_CALLBACK(on_key), this);
}

DownloadStrip::~DownloadStrip() {
  if (hide_timer_ != 0) g_source_remove(hide_timer_);
}

DownloadStrip::Line* DownloadStrip::add(const std::string& name, std::function<void()> cancel) {
  if (hide_timer_ != 0) {
    g_source_remove(hide_timer_);
    hide_timer_ = 0;
  }
  auto& line = all_.emplace_back(std::make_unique<Line>(name, std::move(cancel)));
  gtk_box_pack_start(GTK_BOX(lines_), line->row, FALSE, FALSE, 0);
  gtk_revealer_set_reveal_child(GTK_REVEALER(revealer_), TRUE);
  return line.get();
}

void DownloadStrip::progress(Line* line, double fraction, const std::string& detail) {
  line->progress(fraction, detail);
}

void DownloadStrip::done(Line* line, const std::filesystem::path& file) {
  // TRANSLATORS: a download's state once its file is saved.
  line->settle(_("Done"), &file);
  schedule_hide();
}

void DownloadStrip::failed(Line* line, const std::string& why) {
  line->settle(why, nullptr);
  schedule_hide();
}

void DownloadStrip::schedule_hide() {
  bool running = std::any_of(all_.begin(), all_.end(), [](const auto& line) { return line->running; });
  if (running) return;
  if (hide_timer_ != 0) g_source_remove(hide_timer_);
  hide_timer_ = g_timeout_add_seconds(kHideAfterSeconds, on_hide_timeout, this);
}

void DownloadStrip::hide() {
  gtk_revealer_set_reveal_child(GTK_REVEALER(revealer_), FALSE);
  // Finished lines go; running ones stay for the next time the strip shows.
  for (auto it = all_.begin(); it != all_.end();) {
    if ((*it)->running) {
      ++it;
      continue;
    }
    gtk_widget_destroy((*it)->row);
    it = all_.erase(it);
  }
}

bool DownloadStrip::holds_keys() const {
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(gtk_widget_get_toplevel(bar_)));
  return focus != nullptr && gtk_widget_is_ancestor(focus, bar_);
}

void DownloadStrip::close() {
  // The keys would otherwise stay on a button nobody sees.
  if (holds_keys()) gtk_widget_grab_focus(gtk_bin_get_child(GTK_BIN(overlay_)));
  hide();
}

void DownloadStrip::on_close(GtkButton*, gpointer data) noexcept {
  try {
    static_cast<DownloadStrip*>(data)->close();
  } catch (...) {
  }
}

gboolean DownloadStrip::on_key(GtkWidget*, GdkEventKey* event, gpointer data) noexcept {
  if (event->keyval != GDK_KEY_Escape || (event->state & gtk_accelerator_get_default_mod_mask()) != 0)
    return FALSE;
  try {
    static_cast<DownloadStrip*>(data)->close();
  } catch (...) {
  }
  return TRUE;
}

gboolean DownloadStrip::on_child_position(GtkOverlay* overlay, GtkWidget* child, GdkRectangle* place,
                                          gpointer data) noexcept {
  auto* self = static_cast<DownloadStrip*>(data);
  if (child != self->revealer_) return FALSE;
  GtkRequisition natural{};
  gtk_widget_get_preferred_size(child, nullptr, &natural);
  const int width = gtk_widget_get_allocated_width(GTK_WIDGET(overlay));
  place->width = std::min(natural.width, std::max(width - 2 * kBarEdgeMargin, 0));
  place->height = natural.height;
  place->x = gtk_widget_get_direction(child) == GTK_TEXT_DIR_RTL ? kBarEdgeMargin
                                                                 : width - kBarEdgeMargin - place->width;
  place->y = 0;
  // Below another bar that shows at the top (the find bar), not over it.
  // Its place is worked out as the overlay will give it in this same pass:
  // its allocation is a frame old while it slides, and relative to a
  // window of its own.
  GList* children = gtk_container_get_children(GTK_CONTAINER(overlay));
  for (GList* item = children; item != nullptr; item = item->next) {
    auto* other = static_cast<GtkWidget*>(item->data);
    if (other == child || other == gtk_bin_get_child(GTK_BIN(overlay)) || !gtk_widget_get_visible(other) ||
        gtk_widget_get_valign(other) != GTK_ALIGN_START)
      continue;
    GtkRequisition size{};
    gtk_widget_get_preferred_size(other, nullptr, &size);
    const bool left = (gtk_widget_get_halign(other) == GTK_ALIGN_START) !=
                      (gtk_widget_get_direction(other) == GTK_TEXT_DIR_RTL);
    const GdkRectangle taken{left ? gtk_widget_get_margin_start(other)
                                  : width - gtk_widget_get_margin_end(other) - size.width,
                             gtk_widget_get_margin_top(other), size.width, size.height};
    if (taken.height > 1 && gdk_rectangle_intersect(place, &taken, nullptr))
      place->y = std::max(place->y, taken.y + taken.height);
  }
  g_list_free(children);
  // Below the find bar's match, not over it.
  if (const GdkRectangle* match = shown_match(overlay);
      match != nullptr && gdk_rectangle_intersect(place, match, nullptr))
    place->y = match->y + match->height;
  return TRUE;
}

gboolean DownloadStrip::on_hide_timeout(gpointer data) noexcept {
  auto* self = static_cast<DownloadStrip*>(data);
  self->hide_timer_ = 0;
  try {
    // Not from under someone using it by keyboard: it goes once they leave
    // it, or with Escape.
    if (self->holds_keys())
      self->schedule_hide();
    else
      self->hide();
  } catch (...) {
  }
  return G_SOURCE_REMOVE;
}

}  // namespace qovra::gtk
