#pragma once
// The downloads flyout: a small box over the top right corner of the web
// view, clear of the page's own controls at the bottom, with one card per
// download (name, progress, outcome, and buttons to open the file or show it
// in its folder). It slides away by itself a few seconds after the last
// download ended, unless the keys are in it; Escape closes it. It sits below
// the find bar when both are there. UI thread only.

#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "host/gtk/gobject_ptr.hpp"

namespace qovra::gtk {

class DownloadStrip {
 public:
  class Line;

  // Lays the flyout over the top right of `overlay`'s main child, which
  // keeps its whole size. `overlay` must outlive the strip.
  explicit DownloadStrip(GtkOverlay* overlay);
  ~DownloadStrip();
  DownloadStrip(const DownloadStrip&) = delete;
  DownloadStrip& operator=(const DownloadStrip&) = delete;
  DownloadStrip(DownloadStrip&&) = delete;
  DownloadStrip& operator=(DownloadStrip&&) = delete;

  // A new running line, shown at once. `cancel` runs when the user cancels
  // it. The strip owns the line; it stays valid until the strip hides.
  Line* add(const std::string& name, std::function<void()> cancel);
  // `fraction` in [0, 1], or negative when the size is not known.
  void progress(Line* line, double fraction, const std::string& detail);
  void done(Line* line, const std::filesystem::path& file);
  void failed(Line* line, const std::string& why);

 private:
  void settle(Line* line, const std::string& status);
  void hide();
  // Hides the strip and gives the keys back to the page if it had them.
  void close();
  void schedule_hide();
  bool holds_keys() const;

  static void on_close(GtkButton*, gpointer self) noexcept;
  static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer self) noexcept;
  static gboolean on_hide_timeout(gpointer self) noexcept;
  static gboolean on_child_position(GtkOverlay* overlay, GtkWidget* child, GdkRectangle* place,
                                    gpointer self) noexcept;

  GtkOverlay* overlay_;
  GtkWidget* revealer_;  // owned by the overlay
  GtkWidget* bar_;
  GtkWidget* lines_;
  std::list<std::unique_ptr<Line>> all_;
  guint hide_timer_ = 0;
  SignalConnections signals_;
};

}  // namespace qovra::gtk
