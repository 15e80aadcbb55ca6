#pragma once
// Keeps the web view in step with its window: a subclass of the window
// (identifier 8080) that sees every message first, acts on size changes,
// focus, the start of a move or size loop and position changes, and then
// passes each message on. It lets go of the web view when the window is
// being destroyed. UI thread only.

#include <windows.h>

#include "host/win32/web_view.hpp"

namespace qovra::win32 {

inline constexpr UINT_PTR kMessageObserverId = 8080;

class MessageObserver {
 public:
  // `web_view` must stay valid until the window's WM_NCDESTROY or this
  // object's end, whichever comes first.
  MessageObserver(HWND window, WebViewHost& web_view) noexcept;
  ~MessageObserver();
  MessageObserver(const MessageObserver&) = delete;
  MessageObserver& operator=(const MessageObserver&) = delete;
  MessageObserver(MessageObserver&&) = delete;
  MessageObserver& operator=(MessageObserver&&) = delete;

  bool attached() const noexcept { return web_view_ != nullptr; }

 private:
  static LRESULT CALLBACK observe(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                  DWORD_PTR self) noexcept;
  void act(HWND window, UINT message, LPARAM lparam) noexcept;

  HWND window_;
  WebViewHost* web_view_;
};

}  // namespace qovra::win32
