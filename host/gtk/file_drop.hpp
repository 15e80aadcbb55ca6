#pragma once
// Files dragged onto the web view from outside the program become file-drop
// notices; the web engine never sees such a drag. Drags that start inside
// the page are left to the engine. UI thread only.

#include <gtk/gtk.h>

#include <deque>
#include <functional>

#include "host/file_drop.hpp"
#include "host/gtk/gobject_ptr.hpp"

namespace qovra::gtk {

class DropTarget {
 public:
  using Report = std::function<void(FileDropNotice)>;

  // `widget` must outlive the target.
  DropTarget(GtkWidget* widget, Report report);
  ~DropTarget();
  DropTarget(const DropTarget&) = delete;
  DropTarget& operator=(const DropTarget&) = delete;
  DropTarget(DropTarget&&) = delete;
  DropTarget& operator=(DropTarget&&) = delete;

 private:
  enum class Request { Hover, Drop };

  void begin(GdkDragContext* context, guint time);
  void end();

  static gboolean on_drag_motion(GtkWidget*, GdkDragContext*, gint, gint, guint time, gpointer self) noexcept;
  static void on_drag_leave(GtkWidget*, GdkDragContext*, guint, gpointer self) noexcept;
  static gboolean on_drag_drop(GtkWidget*, GdkDragContext*, gint, gint, guint time, gpointer self) noexcept;
  static void on_drag_data_received(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*, guint,
                                    guint time, gpointer self) noexcept;
  static gboolean on_leave_settled(gpointer self) noexcept;

  GtkWidget* widget_;
  Report report_;
  GdkAtom uri_list_;
  // The drag from outside in progress over the widget, if any.
  GObjectPtr<GdkDragContext> drag_;
  bool has_files_ = false;
  bool dropped_ = false;
  std::deque<Request> requests_;  // data asked for and not yet received, in order
  guint leave_check_ = 0;         // idle source deciding whether a leave was a cancel
  SignalConnections signals_;
};

}  // namespace qovra::gtk
