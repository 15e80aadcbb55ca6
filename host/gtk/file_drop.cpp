/*
 * Turns drags from other programs over one widget into notices: hovered, cancelled, or dropped
 * with the local paths. The first motion of a new drag context starts tracking and asks for the
 * URI list if one is offered; the paths come later in drag-data-received, where a queue tells a
 * hover's reply from a drop's. A leave is settled in an idle callback, since a drop may follow it.
 * The handlers share the tracked context and its flags, and step aside for drags that began in
 * this program.
 */
#include "host/gtk/file_drop.hpp"

#include <vector>

namespace qovra::gtk {

namespace {

bool offers(GdkDragContext* context, GdkAtom target) {
  for (GList* t = gdk_drag_context_list_targets(context); t != nullptr; t = t->next)
    if (GDK_POINTER_TO_ATOM(t->data) == target) return true;
  return false;
}

// A drag that started in this program (in the page) belongs to the engine.
bool from_inside(GdkDragContext* context) { return gtk_drag_get_source_widget(context) != nullptr; }

// The local files of a text/uri-list, in the list's order; other addresses
// are not files and are left out.
std::vector<std::filesystem::path> file_paths(GtkSelectionData* selection) {
  std::vector<std::filesystem::path> paths;
  gchar** uris = gtk_selection_data_get_uris(selection);
  if (uris == nullptr) return paths;
  for (gchar** uri = uris; *uri != nullptr; ++uri) {
    // Gives null for a URI that is not a local file, and decodes escapes, so "a%20b" becomes "a
    // b".
    gchar* file = g_filename_from_uri(*uri, nullptr, nullptr);
    if (file == nullptr) continue;
    paths.emplace_back(file);
    g_free(file);
  }
  g_strfreev(uris);
  return paths;
}

}  // namespace

DropTarget::DropTarget(GtkWidget* widget, Report report)
    : widget_(widget), report_(std::move(report)), uri_list_(gdk_atom_intern_static_string("text/uri-list")) {
  signals_.connect(widget, "drag-motion", G_CALLBACK(on_drag_motion), this);
  signals_.connect(widget, "drag-leave", G_CALLBACK(on_drag_leave), this);
  signals_.connect(widget, "drag-drop", G_CALLBACK(on_drag_drop), this);
  signals_.connect(widget, "drag-data-received", G_CALLBACK(on_drag_data_received), this);
}

DropTarget::~DropTarget() {
  // The idle callback holds a bare pointer to this object, so it must not outlive it.
  if (leave_check_ != 0) g_source_remove(leave_check_);
}

void DropTarget::begin(GdkDragContext* context, guint time) {
  // The reference keeps the context's address from being reused, so comparing pointers reliably
  // tells one drag from the next.
  drag_ = GObjectPtr<GdkDragContext>::ref(context);
  has_files_ = offers(context, uri_list_);
  dropped_ = false;
  requests_.clear();
  // The request is queued before the data is asked for, because a reply that finds the queue empty
  // is ignored.
  if (has_files_) {
    // The paths arrive in drag-data-received, which reports the hover.
    requests_.push_back(Request::Hover);
    gtk_drag_get_data(widget_, context, uri_list_, time);
  } else {
    report_(FileDropNotice{FileDropNotice::Kind::Hovered, {}});
  }
}

void DropTarget::end() {
  drag_.reset();
  has_files_ = false;
  dropped_ = false;
  requests_.clear();
}

gboolean DropTarget::on_drag_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint time,
                                    gpointer data) noexcept {
  if (from_inside(context)) return FALSE;
  auto* self = static_cast<DropTarget*>(data);
  try {
    if (self->leave_check_ != 0) {
      // Back over the widget before the leave was settled: still one drag.
      g_source_remove(self->leave_check_);
      self->leave_check_ = 0;
    }
    if (self->drag_.get() != context) self->begin(context, time);
  } catch (...) {
  }
  // Every motion needs its own answer; action 0 tells the source that a drop would be refused
  // here.
  gdk_drag_status(context, self->has_files_ ? GDK_ACTION_COPY : GdkDragAction(0), time);
  return TRUE;
}

void DropTarget::on_drag_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer data) noexcept {
  if (from_inside(context)) return;
  // The signal has no return value to claim it with, so stopping the emission is what keeps the
  // widget's own handler from running too.
  g_signal_stop_emission_by_name(widget, "drag-leave");
  auto* self = static_cast<DropTarget*>(data);
  // GTK sends drag-leave right before drag-drop as well; only a leave that
  // no drop follows is a cancel, which the next idle turn can tell.
  if (self->leave_check_ == 0) self->leave_check_ = g_idle_add(on_leave_settled, self);
}

gboolean DropTarget::on_leave_settled(gpointer data) noexcept {
  auto* self = static_cast<DropTarget*>(data);
  self->leave_check_ = 0;
  // A drop is still waiting for its data, or has already ended the drag: neither is a cancel.
  if (self->dropped_ || !self->drag_) return G_SOURCE_REMOVE;
  try {
    // Read before end(), which clears it.
    bool had_files = self->has_files_;
    self->end();
    if (had_files) self->report_(FileDropNotice{FileDropNotice::Kind::Cancelled, {}});
  } catch (...) {
  }
  return G_SOURCE_REMOVE;
}

gboolean DropTarget::on_drag_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint time,
                                  gpointer data) noexcept {
  if (from_inside(context)) return FALSE;
  auto* self = static_cast<DropTarget*>(data);
  try {
    if (self->drag_.get() != context) self->begin(context, time);
    if (!self->has_files_) {
      gtk_drag_finish(context, FALSE, FALSE, time);
      self->end();
      return TRUE;
    }
    self->dropped_ = true;
    // Replies are matched in order: if the hover's paths are still on their way, the queue is
    // Hover, Drop, and the first reply reports the hover, the second the drop.
    self->requests_.push_back(Request::Drop);
    gtk_drag_get_data(self->widget_, context, self->uri_list_, time);
  } catch (...) {
    gtk_drag_finish(context, FALSE, FALSE, time);
  }
  return TRUE;
}

void DropTarget::on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint,
                                       GtkSelectionData* selection, guint, guint time, gpointer data) noexcept {
  if (from_inside(context)) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  auto* self = static_cast<DropTarget*>(data);
  // A late reply for an earlier drag, or one nobody here asked for, must not use up a queued
  // request.
  if (self->drag_.get() != context || self->requests_.empty()) return;
  try {
    Request request = self->requests_.front();
    self->requests_.pop_front();
    auto paths = file_paths(selection);
    if (request == Request::Hover) {
      self->report_(FileDropNotice{FileDropNotice::Kind::Hovered, std::move(paths)});
      return;
    }
    // Success, but FALSE for delete: the source keeps its files.
    gtk_drag_finish(context, TRUE, FALSE, time);
    // The state is reset before the report, so the callback runs with no drag tracked and a
    // pending leave check finds nothing to cancel.
    self->end();
    self->report_(FileDropNotice{FileDropNotice::Kind::Dropped, std::move(paths)});
  } catch (...) {
  }
}

}  // namespace qovra::gtk
