/*
 * Turns a mouse notice into a native border resize. The pointer's screen position and the window
 * rectangle give the edge, a table gives that edge's cursor and hit code, and a press is posted as
 * the non-client click a real frame would have produced.
 */
#include "host/win32/border_resize.hpp"

#include <array>

#include "host/border_hit.hpp"
#include "host/win32/dpi.hpp"

namespace qovra::win32 {

namespace {

// Logical pixels, truncated at the window's scale.
constexpr UINT kResizeBorder = 5;

struct EdgeAction {
  BorderEdge border;
  WPARAM hit;
  LPCWSTR cursor;
};

// Not constexpr: the cursor names are resource numbers cast to pointers.
const std::array<EdgeAction, 8> kEdgeActions = {{
    {BorderEdge::West, HTLEFT, IDC_SIZEWE},
    {BorderEdge::East, HTRIGHT, IDC_SIZEWE},
    {BorderEdge::North, HTTOP, IDC_SIZENS},
    {BorderEdge::South, HTBOTTOM, IDC_SIZENS},
    {BorderEdge::NorthWest, HTTOPLEFT, IDC_SIZENWSE},
    {BorderEdge::NorthEast, HTTOPRIGHT, IDC_SIZENESW},
    {BorderEdge::SouthWest, HTBOTTOMLEFT, IDC_SIZENESW},
    {BorderEdge::SouthEast, HTBOTTOMRIGHT, IDC_SIZENWSE},
}};

}  // namespace

void on_border_notice(HWND window, const WindowSettings& settings, bool left_button_down) noexcept {
  if (settings.decorations || !settings.resizable || IsZoomed(window)) return;
  POINT cursor;
  RECT frame;
  if (!GetCursorPos(&cursor) || !GetWindowRect(window, &frame)) return;
  // Integer division cuts the result: at 144 DPI, 5 * 144 / 96 gives 7, not 7.5.
  int border = static_cast<int>(kResizeBorder * window_dpi(window) / kBaseDpi);
  auto edge = border_edge_at({frame.left, frame.top, frame.right, frame.bottom}, cursor.x, cursor.y, border);
  if (!edge) return;
  for (const auto& action : kEdgeActions) {
    if (action.border != *edge) continue;
    SetCursor(LoadCursorW(nullptr, action.cursor));
    if (left_button_down) {
      // Capture has to go first, or the window holding it would keep receiving the mouse input
      // that the system's resize needs.
      ReleaseCapture();
      PostMessageW(window, WM_NCLBUTTONDOWN, action.hit, MAKELPARAM(cursor.x, cursor.y));
    }
  }
}

}  // namespace qovra::win32
