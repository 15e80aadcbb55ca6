/*
 * Works out a light or dark theme from the user's registry preference and the high-contrast
 * setting, and turns a given theme into frame attributes and a background colour. Nothing is
 * cached: system_theme() reads the system on each call, so after a colour-mode broadcast a caller
 * has only to ask again. An unreadable preference counts as light.
 */
#include "host/win32/theme.hpp"

#include <dwmapi.h>

#include <cwchar>

namespace qovra::win32 {

namespace {

// DWMWA_USE_IMMERSIVE_DARK_MODE; Windows 10 builds before 18985 knew it
// under the number before.
constexpr DWORD kDarkModeAttribute = 20;
constexpr DWORD kDarkModeAttributeBefore18985 = 19;

bool high_contrast() noexcept {
  HIGHCONTRASTW contrast{};
  contrast.cbSize = sizeof contrast;
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
         (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

}  // namespace

Theme system_theme() noexcept {
  DWORD light = 1;
  DWORD size = sizeof light;
  LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
  if (status != ERROR_SUCCESS) return Theme::Light;
  return light == 0 && !high_contrast() ? Theme::Dark : Theme::Light;
}

bool is_colour_mode_change(UINT message, LPARAM lparam) noexcept {
  // Both tests come before the cast: lParam is read as a string only for this message, and it may
  // be null.
  if (message != WM_SETTINGCHANGE || lparam == 0) return false;
  return std::wcscmp(reinterpret_cast<const wchar_t*>(lparam), L"ImmersiveColorSet") == 0;
}

void apply_frame_theme(HWND window, Theme theme) noexcept {
  BOOL dark = theme == Theme::Dark ? TRUE : FALSE;
  if (FAILED(DwmSetWindowAttribute(window, kDarkModeAttribute, &dark, sizeof dark)))
    DwmSetWindowAttribute(window, kDarkModeAttributeBefore18985, &dark, sizeof dark);
}

COLORREF theme_background(Theme theme) noexcept {
  return theme == Theme::Dark ? RGB(0x20, 0x20, 0x20) : GetSysColor(COLOR_WINDOW);
}

}  // namespace qovra::win32
