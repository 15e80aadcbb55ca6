// The twenty window queries, answered from the live window.

#include "host/win32/dpi.hpp"
#include "host/win32/monitors.hpp"
#include "host/win32/com/utf16.hpp"
#include "host/win32/window_host.hpp"

namespace qovra::win32 {

namespace {

std::string window_title(HWND window) {
  int length = GetWindowTextLengthW(window);
  std::wstring title(static_cast<std::size_t>(length) + 1, L'\0');
  title.resize(static_cast<std::size_t>(GetWindowTextW(window, title.data(), length + 1)));
  return utf16_to_utf8(title);
}

// Judged from the live window, not from a stored flag: it must lack a full caption and its frame
// must match the whole monitor, task bar area included.
bool fullscreen(HWND window) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  RECT frame;
  if (!GetWindowRect(window, &frame) || !GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info))
    return false;
  auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared; a window
  // with a border alone still counts as having no caption.
  return (style & WS_CAPTION) != WS_CAPTION && EqualRect(&frame, &info.rcMonitor);
}

}  // namespace

QueryAnswer Win32WindowHost::answer(WindowQuery query) const {
  HWND window = window_;
  RECT frame{};
  RECT client{};
  switch (query) {
    case WindowQuery::ScaleFactor:
      return scale_of(window_dpi(window));
    case WindowQuery::InnerPosition: {
      // The client area's own top left corner, turned into screen coordinates in place.
      POINT origin{0, 0};
      ClientToScreen(window, &origin);
      return PhysicalPosition{origin.x, origin.y};
    }
    case WindowQuery::OuterPosition:
      GetWindowRect(window, &frame);
      return PhysicalPosition{frame.left, frame.top};
    case WindowQuery::InnerSize:
      GetClientRect(window, &client);
      // A client rectangle starts at 0, 0, so its right and bottom are already the width and
      // height.
      return PhysicalSize{static_cast<std::uint32_t>(client.right), static_cast<std::uint32_t>(client.bottom)};
    case WindowQuery::OuterSize:
      GetWindowRect(window, &frame);
      return PhysicalSize{static_cast<std::uint32_t>(frame.right - frame.left),
                          static_cast<std::uint32_t>(frame.bottom - frame.top)};
    case WindowQuery::IsFullscreen:
      return fullscreen(window);
    case WindowQuery::IsMinimized:
      return IsIconic(window) != FALSE;
    case WindowQuery::IsMaximized:
      return IsZoomed(window) != FALSE;
    case WindowQuery::IsFocused:
      // The active window is a top-level one, so this holds while a child has the keyboard focus.
      // GetActiveWindow sees only the calling thread's windows, so the query must come on the UI
      // thread.
      return GetActiveWindow() == window;
    // What the window was made with: nothing here changes them.
    case WindowQuery::IsDecorated:
      return settings_.decorations;
    case WindowQuery::IsResizable:
      return settings_.resizable;
    case WindowQuery::IsMaximizable:
      return settings_.maximizable;
    case WindowQuery::IsMinimizable:
      return settings_.minimizable;
    case WindowQuery::IsClosable:
      return settings_.closable;
    case WindowQuery::IsVisible:
      return IsWindowVisible(window) != FALSE;
    case WindowQuery::Title:
      return window_title(window);
    case WindowQuery::CurrentMonitor:
      return current_monitor(window);
    case WindowQuery::PrimaryMonitor:
      return primary_monitor();
    case WindowQuery::AvailableMonitors:
      return all_monitors();
    case WindowQuery::Theme:
      // The theme in use: the configured one, or else the system's as last taken up by
      // theme_changed.
      return theme_;
  }
  return false;
}

}  // namespace qovra::win32
