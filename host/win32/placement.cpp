#include "host/win32/placement.hpp"

#include <cmath>

#include "host/win32/dpi.hpp"
#include "host/win32/system_error.hpp"

namespace qovra::win32 {

namespace {

constexpr DWORD kWindowDisplayAffinityExcludeFromCapture = 0x11;

int physical(double logical, UINT dpi) { return static_cast<int>(std::lround(logical * scale_of(dpi))); }

SIZE outer_size(HWND window, double width, double height) {
  UINT dpi = window_dpi(window);
  RECT client{0, 0, physical(width, dpi), physical(height, dpi)};
  RECT outer = outer_for_client(client, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)),
                                static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)), dpi);
  return {outer.right - outer.left, outer.bottom - outer.top};
}

}  // namespace

WindowStyles styles_for(const WindowSettings& s) noexcept {
  DWORD style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_SYSMENU;
  if (s.decorations) style |= WS_CAPTION | WS_BORDER;
  else style |= WS_POPUP;
  // Undecorated windows keep the sizing style so that the system's border
  // drag started by the page's mouse notices can resize them.
  if (s.resizable) style |= WS_THICKFRAME;
  if (s.maximizable) style |= WS_MAXIMIZEBOX;
  if (s.minimizable) style |= WS_MINIMIZEBOX;
  DWORD ex_style = s.skip_taskbar ? WS_EX_TOOLWINDOW : WS_EX_APPWINDOW;
  if (s.always_on_top) ex_style |= WS_EX_TOPMOST;
  return {style, ex_style};
}

void place_window(HWND window, const WindowSettings& s) noexcept {
  if (!s.closable) EnableMenuItem(GetSystemMenu(window, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  SIZE size = outer_size(window, s.inner_width, s.inner_height);
  SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Shown always, and focused: the window is created focused.
  ShowWindow(window, s.maximized ? SW_SHOWMAXIMIZED : SW_SHOW);
  if (s.fullscreen) enter_fullscreen(window);
  if (s.content_protected) SetWindowDisplayAffinity(window, kWindowDisplayAffinityExcludeFromCapture);
  if (s.x && s.y) {
    UINT dpi = window_dpi(window);
    SetWindowPos(window, nullptr, physical(*s.x, dpi), physical(*s.y, dpi), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void enter_fullscreen(HWND window) noexcept {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) return;
  auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  SetWindowLongPtrW(window, GWL_STYLE, static_cast<LONG_PTR>((style & ~(WS_CAPTION | WS_THICKFRAME)) | WS_POPUP));
  const RECT& area = info.rcMonitor;
  SetWindowPos(window, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
               SWP_NOZORDER | SWP_FRAMECHANGED);
}

Result<void> centre_window(HWND window) {
  RECT client;
  if (!GetClientRect(window, &client))
    return Unexpected(win32_failure("the window's client area cannot be read", GetLastError()));
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info))
    return Unexpected(win32_failure("the window's monitor cannot be read", GetLastError()));
  const RECT& area = info.rcMonitor;
  std::int32_t x = area.left + (area.right - area.left - client.right) / 2;
  std::int32_t y = area.top + (area.bottom - area.top - client.bottom) / 2;
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
  InvalidateRect(window, nullptr, FALSE);
  return {};
}

void limit_size(HWND window, const WindowSettings& s, MINMAXINFO& limits) noexcept {
  if (s.min_width && s.min_height) {
    SIZE size = outer_size(window, *s.min_width, *s.min_height);
    limits.ptMinTrackSize = {size.cx, size.cy};
  }
  if (s.max_width && s.max_height) {
    SIZE size = outer_size(window, *s.max_width, *s.max_height);
    limits.ptMaxTrackSize = {size.cx, size.cy};
  }
}

}  // namespace qovra::win32
