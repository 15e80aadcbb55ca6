#pragma once
// The light or dark frame, and the system's app colour mode it follows.
// UI thread only.

#include <windows.h>

#include "src/config/app_config.hpp"

namespace qovra::win32 {

// Dark when the user's apps use dark mode and high contrast is off; light
// otherwise, and when the system keeps no preference.
Theme system_theme() noexcept;

// True for the settings-change broadcast that follows a change of the app
// colour mode.
bool is_colour_mode_change(UINT message, LPARAM lparam) noexcept;

// The caption and frame in `theme`. Systems without dark frames ignore it.
void apply_frame_theme(HWND window, Theme theme) noexcept;

// What the window and its web view show until the page paints: the
// system's window colour when light (high contrast's own too), Windows'
// dark app background when dark.
COLORREF theme_background(Theme theme) noexcept;

}  // namespace qovra::win32
