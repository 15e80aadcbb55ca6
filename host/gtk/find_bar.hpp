#pragma once
// The find bar: a small box over the top right corner of the web view with
// the text to find, how often the page has it, previous, next and close. It
// finds as the user types; Escape closes it and gives the keys back to the
// page. When the match it went to lies under it, it moves to another corner;
// when the page cannot say where the match is, the page moves down under it.
// UI thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "host/gtk/gobject_ptr.hpp"

namespace qovra::gtk {

class FindBar {
 public:
  // The bar goes over `overlay`, whose main child is `web_view`, the first
  // time it is asked for: most windows never need it, and its widgets and
  // icons cost memory from start-up on. Both must outlive the bar.
  FindBar(GtkOverlay* overlay, WebKitWebView* web_view);
  ~FindBar();
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;
  FindBar(FindBar&&) = delete;
  FindBar& operator=(FindBar&&) = delete;

  // Shows the bar with its last text selected and puts the keys in it.
  void open();
  // Go to the next or previous match; a hidden bar opens on the first
  // match after the current one instead.
  void next();
  void previous();
  // Hides the bar and its highlights; false when it was not open.
  bool close();

 private:
  bool built() const noexcept;
  void build();
  void search();
  void show_count(const std::string& text);
  // Asks the page where the current match is, then moves clear of it.
  void keep_clear_of_match();
  void move_clear_of(const GdkRectangle& match);
  // For a match whose place the page does not tell (in a closed shadow
  // root): the bar takes a band of its own above the page, which moves down
  // under it, so it covers nothing the user may be reading.
  void dock();
  void undock();

  static void on_search_changed(GtkSearchEntry*, gpointer self) noexcept;
  static void on_next(GtkWidget*, gpointer self) noexcept;
  static void on_previous(GtkWidget*, gpointer self) noexcept;
  static void on_stop(GtkWidget*, gpointer self) noexcept;
  static gboolean on_entry_key(GtkWidget*, GdkEventKey* event, gpointer self) noexcept;
  static void on_counted(WebKitFindController*, guint count, gpointer self) noexcept;
  static void on_failed(WebKitFindController*, gpointer self) noexcept;
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) noexcept;
  static void on_found(WebKitFindController*, guint count, gpointer self) noexcept;
  static void on_match_located(GObject* web_view, GAsyncResult* result, gpointer self) noexcept;

  GtkOverlay* overlay_;
  WebKitWebView* web_view_;
  WebKitFindController* finder_;   // owned by the web view
  GtkWidget* revealer_ = nullptr;  // owned by the overlay; none until built
  GtkWidget* bar_ = nullptr;
  GtkWidget* entry_ = nullptr;
  GtkWidget* count_ = nullptr;
  // Cut when the bar goes, so a late answer about a match finds no bar.
  GObjectPtr<GCancellable> locating_{g_cancellable_new()};
  SignalConnections signals_;
};

}  // namespace qovra::gtk
