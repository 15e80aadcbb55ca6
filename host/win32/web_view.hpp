#pragma once
// The WebView2 web view of one native window: its controller on the
// profile's environment (profile.*), settings, scripts, page messages, the
// local protocol, close requests, focus and file drops. Created, used and destroyed on the UI thread, which
// must be a single-threaded COM apartment with a message loop.
//
// The window side (window_host.*) owns the HWND, the window's notices and
// one WebViewHost; it forwards size, move, focus and theme to it. The web
// view tells the notices what the page and the runtime report, and asks the
// window side through WebViewEvents for what only the window can do.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "host/file_drop.hpp"
#include "host/platform.hpp"
#include "host/window_notices.hpp"

namespace qovra::win32 {

// What the web view asks of its window. All run on the UI thread; none is
// called after the WebViewHost is destroyed.
struct WebViewEvents {
  // One of the two internal mouse messages: true for a press of the
  // primary button alone, false for a move. What an undecorated window
  // needs for its border resizing; a decorated one ignores them.
  std::function<void(bool left_button_down)> on_mouse_notice;
  // The page asked to close its window (window.close()): destroy it now.
  // Answers false when the window could not be destroyed.
  std::function<bool()> on_close_requested;
};

class WebViewHost {
 public:
  // Loads WebView2Loader.dll from beside the program, creates the
  // environment (options: language, browser arguments; the description's
  // data folder) and the controller on `window`, waiting for each in a
  // nested message loop that keeps the window painting; applies the
  // settings, bounds, scripts, handlers and the local protocol's filter, and
  // starts the first navigation. A quit message during the wait ends it with
  // a failure and re-posts the quit. A failure says what it means to the
  // user: with no runtime it is RuntimeMissing and carries the loader's
  // error (0x80070002); nobody has been told yet.
  // Page texts, focus, file drops and the page's end go to `notices`, which
  // must outlive the web view.
  static Expected<std::unique_ptr<WebViewHost>, StartupFailure> create(HWND window,
                                                                       const WindowDescription& description,
                                                                       WebViewEvents events,
                                                                       WindowNotices& notices);
  virtual ~WebViewHost() = default;

  // The client rectangle of the window, in physical pixels.
  virtual void set_bounds(const RECT& client) = 0;
  // Keyboard focus into the web view (programmatic).
  virtual void focus() = 0;
  // The window moved: the runtime's pop-ups follow.
  virtual void parent_moved() = 0;
  // The profile's preferred colour scheme.
  virtual void set_theme(Theme theme) = 0;
  // In the current top-level document; result and errors ignored.
  virtual void evaluate_script(std::string script) = 0;
  // The current top-level document's address.
  virtual std::string current_url() const = 0;
  // Ends the controller before the window goes (the window's WM_DESTROY);
  // nothing is reported afterwards.
  virtual void close() = 0;
};

}  // namespace qovra::win32
