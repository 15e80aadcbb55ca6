#pragma once
// The keys a user expects of a browser page: reload, back and forward, find
// and print, and the mouse's back and forward buttons. A key reaches them
// only after the page and the focused widget declined it, so a page that
// handles a key itself keeps it; only Alt+Left and Alt+Right come first
// (and Ctrl+V, which only adds the clipboard's image to what the page gets).
// Zoom and developer-tools keys stay unbound.
// UI thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>

#include "host/gtk/gobject_ptr.hpp"

namespace qovra::gtk {

class FindBar;

class BrowserKeys {
 public:
  // `window` holds `web_view` and `find`; all three must outlive the keys.
  BrowserKeys(GtkWindow* window, WebKitWebView* web_view, FindBar& find);
  ~BrowserKeys();
  BrowserKeys(const BrowserKeys&) = delete;
  BrowserKeys& operator=(const BrowserKeys&) = delete;
  BrowserKeys(BrowserKeys&&) = delete;
  BrowserKeys& operator=(BrowserKeys&&) = delete;

 private:
  enum class Action {
    Reload,
    ReloadBypassingCache,
    Back,
    Forward,
    Find,
    FindNext,
    FindPrevious,
    CloseFind,
    Print,
    PasteImage
  };

  bool act(Action action);
  static std::optional<Action> binding_for(const GdkEventKey* event, bool before_page);

  static gboolean on_key_before_page(GtkWidget*, GdkEventKey* event, gpointer self) noexcept;
  static gboolean on_key_after_page(GtkWidget*, GdkEventKey* event, gpointer self) noexcept;
  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) noexcept;
  static void on_clipboard_targets(GtkClipboard* clipboard, GdkAtom* targets, gint count,
                                   gpointer self) noexcept;
  static void on_clipboard_image(GtkClipboard*, GtkSelectionData* data, gpointer self) noexcept;

  GtkWindow* window_;
  WebKitWebView* web_view_;
  FindBar& find_;
  // A clipboard answer may come after the keys are gone: false then.
  struct PasteRequest {
    std::shared_ptr<bool> alive;
    BrowserKeys* keys;
  };
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  SignalConnections signals_;
};

}  // namespace qovra::gtk
