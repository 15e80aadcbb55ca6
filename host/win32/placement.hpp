#pragma once
// The native window's styles, size and place from its settings. UI thread.

#include <windows.h>

#include "base/error.hpp"
#include "src/config/app_config.hpp"

namespace qovra::win32 {

struct WindowStyles {
  DWORD style;
  DWORD ex_style;
};

WindowStyles styles_for(const WindowSettings& settings) noexcept;

// Sizes the client area to the settings' logical size at the window's
// scale, then maximizes, shows (activated), goes full screen, excludes the
// window from capture and moves it, as the settings ask.
void place_window(HWND window, const WindowSettings& settings) noexcept;

// Borderless over the whole monitor the window is on.
void enter_fullscreen(HWND window) noexcept;

// Centres the client area's size on the window's monitor (the full monitor,
// not the work area), leaving size, z-order and activation alone.
Result<void> centre_window(HWND window);

// The smallest and largest outer size for the settings' client limits.
void limit_size(HWND window, const WindowSettings& settings, MINMAXINFO& limits) noexcept;

}  // namespace qovra::win32
