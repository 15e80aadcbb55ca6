#pragma once
// The WebKitWebView of one window and its bridge channel: the content
// manager with the forwarder, the channel and the page's scripts, the
// message handler in the bridge's own script world, the page texts, and
// the drop target in place of the view's own. Created, used and destroyed
// on the UI thread.

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "base/error.hpp"
#include "host/gtk/file_drop.hpp"
#include "host/gtk/gobject_ptr.hpp"
#include "host/page_text.hpp"
#include "host/platform.hpp"
#include "host/window_notices.hpp"

namespace qovra::gtk {

class WebView {
 public:
  // A view on `context`, not yet in a window and with nothing loaded.
  // `mouse` carries out the channel's mouse notices; page texts and file
  // drops go to `notices`, which must outlive the view.
  static Result<std::unique_ptr<WebView>> create(const WindowDescription& description, WebKitWebContext* context,
                                                 WindowNotices& notices, std::function<void(bool)> mouse);
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  // The widget, owned by the window it is put in; null once that is gone.
  WebKitWebView* view() const noexcept { return view_; }
  // The window is destroyed, and the view with it.
  void gone() noexcept;

  // Only once `loaded` holds: nothing may start a web process before.
  void evaluate(const std::string& script) const;
  std::string current_url() const;

 private:
  WebView(WindowNotices& notices, std::size_t max_bytes, std::function<void(bool)> mouse);
  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self) noexcept;

  GObjectPtr<WebKitUserContentManager> content_;
  WebKitWebView* view_ = nullptr;
  PageTexts texts_;
  std::unique_ptr<DropTarget> drop_target_;
  SignalConnections signals_;
};

}  // namespace qovra::gtk
