#pragma once
// The windows a page opens for itself (window.open, a link or form that
// targets a new window, the context menu's "Open Link in New Window"):
// plain top-level windows whose web view is related to its opener's, so
// they share its profile and cookies and can talk to `window.opener`. They
// carry no page scripts and no bridge, and no registry knows them: they
// send no window events and answer no window queries. UI thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/gtk/browser_keys.hpp"
#include "host/gtk/find_bar.hpp"
#include "host/gtk/gobject_ptr.hpp"

namespace qovra::gtk {

// The engine gives a related view its opener's scripts and message handler,
// whatever content manager the view is built with. So the scripts tell the
// views apart, by the one thing that differs from the document's first
// moment, in every script world, and that no page can forge: a setting.
// The main view has media capabilities on (as the browsers do), pop-ups
// off; every script of the main view starts with the check of
// host/top_document_only.hpp and so stops at once in a pop-up, the bridge's
// private forwarder included.
void mark_main_view(WebKitSettings* settings);

class PopupWindows {
 public:
  // What each new pop-up view gets for its lifetime (a permission prompt,
  // say); the returned object is dropped with the pop-up. May be empty.
  using Attach = std::function<std::shared_ptr<void>(WebKitWebView* view, GtkWindow* window)>;

  // Answers the new-window requests of `opener` and of every pop-up opened
  // from it. `opener` must outlive this object.
  explicit PopupWindows(WebKitWebView* opener, Attach attach = {});
  // Closes every pop-up still open.
  ~PopupWindows();
  PopupWindows(const PopupWindows&) = delete;
  PopupWindows& operator=(const PopupWindows&) = delete;
  PopupWindows(PopupWindows&&) = delete;
  PopupWindows& operator=(PopupWindows&&) = delete;

 private:
  struct Popup {
    PopupWindows* owner;
    GObjectPtr<GtkWidget> window;  // our own reference, so the widget outlives its destruction
    WebKitWebView* view;           // owned by the window
    GtkWindow* opener_window;      // where the pop-up is placed when the page names no place
    std::shared_ptr<void> attached;
    bool opened_from_menu = false;  // the user chose "Open Link in New Window"
    // A pop-up is a browser window to its user: it finds and prints too.
    std::unique_ptr<FindBar> find_bar;
    std::unique_ptr<BrowserKeys> keys;
    SignalConnections signals;
  };

  GtkWidget* open(WebKitWebView* related);
  void forget(Popup* popup);

  static GtkWidget* on_create(WebKitWebView* related, WebKitNavigationAction*, gpointer self) noexcept;
  // The link the context menu's "Open Link" was chosen on, where the menu
  // was opened, in CSS pixels (-1 from the keyboard).
  struct MenuLink {
    WebKitWebView* view;
    std::string uri;
    double x;
    double y;
  };
  // True when the new window `related` asks for is the chosen "Open Link"'s,
  // which then clicks the link instead: the engine would open it in a new
  // window of its smallest size, where a left click goes where the page's
  // scripts send it (the bridge's to the default browser).
  bool click_menu_link(WebKitWebView* related, WebKitNavigationAction* navigation);

  static gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event,
                                  WebKitHitTestResult* hit, gpointer self) noexcept;
  static void on_menu_new_window(GAction*, GVariant*, gpointer self) noexcept;
  static void on_menu_open_link(GAction*, GVariant*, gpointer self) noexcept;
  static gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer popup) noexcept;
  static void on_ready_to_show(WebKitWebView*, gpointer popup) noexcept;
  static void on_title(GObject*, GParamSpec*, gpointer popup) noexcept;
  static void on_close(WebKitWebView*, gpointer popup) noexcept;
  static void on_destroy(GtkWidget*, gpointer popup) noexcept;

  Attach attach_;
  std::list<std::unique_ptr<Popup>> popups_;
  bool closing_ = false;
  // The menu's new-window entry was chosen; the next new view is its window.
  bool menu_chosen_ = false;
  // "Open Link" on the open menu, and once chosen.
  std::optional<MenuLink> menu_link_pending_;
  std::optional<MenuLink> menu_link_;
  std::unique_ptr<SignalConnections> menu_signals_;  // the open menu's entry
  SignalConnections signals_;
};

}  // namespace qovra::gtk
