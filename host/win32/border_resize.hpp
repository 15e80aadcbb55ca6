#pragma once
// Border resizing for undecorated windows, which have no frame to grab:
// the page's mouse notices say where the pointer is. UI thread only.

#include <windows.h>

#include "src/config/app_config.hpp"

namespace qovra::win32 {

// Acts on one of the page's mouse notices for `window`, created from
// `settings`: over a border of an undecorated, resizable, unmaximized
// window it shows the resize cursor and, for a press of the left button,
// starts the system's resize of that border. Anywhere else it changes
// nothing, so the page's own cursor stays.
void on_border_notice(HWND window, const WindowSettings& settings, bool left_button_down) noexcept;

}  // namespace qovra::win32
