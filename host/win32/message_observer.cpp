/*
 * Hooks a window's messages through the common controls' subclassing, with the object's own
 * address as the reference data that leads the static callback back to it. A null web_view_ means
 * detached, whether attaching failed or the window is gone.
 */
#include "host/win32/message_observer.hpp"

#include <commctrl.h>

namespace qovra::win32 {

MessageObserver::MessageObserver(HWND window, WebViewHost& web_view) noexcept
    : window_(window), web_view_(&web_view) {
  if (!SetWindowSubclass(window, &MessageObserver::observe, kMessageObserverId, reinterpret_cast<DWORD_PTR>(this)))
    web_view_ = nullptr;
}

MessageObserver::~MessageObserver() {
  if (web_view_ != nullptr) RemoveWindowSubclass(window_, &MessageObserver::observe, kMessageObserverId);
}

void MessageObserver::act(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  // The web view's own failures change nothing about the window.
  try {
    switch (message) {
      case WM_SIZE: {
        // The web view is hidden and keeps its last bounds, as a minimized window has no useful
        // client area.
        if (wparam == SIZE_MINIMIZED) {
          web_view_->set_visible(false);
          break;
        }
        RECT client;
        // Bounds come before visibility, so a restored view appears at its new size.
        if (GetClientRect(window, &client)) web_view_->set_bounds(client);
        web_view_->set_visible(true);
        break;
      }
      case WM_SETFOCUS:
      case WM_ENTERSIZEMOVE:
        web_view_->focus();
        break;
      case WM_WINDOWPOSCHANGED:
        if ((reinterpret_cast<const WINDOWPOS*>(lparam)->flags & SWP_NOMOVE) == 0) web_view_->parent_moved();
        break;
      default:
        break;
    }
  } catch (...) {
  }
}

LRESULT CALLBACK MessageObserver::observe(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                          DWORD_PTR data) noexcept {
  auto* self = reinterpret_cast<MessageObserver*>(data);
  // The subclass has to go before the window does. Clearing the pointer also keeps the destructor
  // from touching a dead window.
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(window, &MessageObserver::observe, kMessageObserverId);
    self->web_view_ = nullptr;
  } else if (self->web_view_ != nullptr) {
    self->act(window, message, wparam, lparam);
  }
  return DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace qovra::win32
