// The main window's class, in a program that carries QovraChat.exe's own
// resources: another process cannot read a class's icons, cursor or brush.

#include <gtest/gtest.h>

#include "host/win32/window_class.hpp"

namespace qovra::win32 {
namespace {

// Hands every message to the default handler; the test creates no window, so this only gives the
// class a procedure to register.
LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, message, wparam, lparam);
}

// Measures an icon through its bitmap. A null icon or a failed query yields 0 by 0, which then
// fails the comparison with the system metrics.
SIZE icon_size(HICON icon) {
  ICONINFO info{};
  if (icon == nullptr || !GetIconInfo(icon, &info)) return {0, 0};
  BITMAP bitmap{};
  GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
  // GetIconInfo creates new bitmaps that the caller owns, so both are deleted here; the icon
  // itself is left alone.
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return {bitmap.bmWidth, bitmap.bmHeight};
}

TEST(WindowClass, CarriesTheProgramsIconAtTheSystemsSizesAndNoCursorOrBrush) {
  WNDCLASSEXW info{};
  info.cbSize = sizeof info;
  {
    // The inner scope ends this object's lifetime before the final lookup, which expects the class
    // to be gone.
    WindowClass window_class(&procedure);
    ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), kWindowClassName, &info));
    EXPECT_EQ(info.style, kWindowClassStyle);
    EXPECT_EQ(info.hCursor, nullptr);
    EXPECT_EQ(info.hbrBackground, nullptr);
    const SIZE big = icon_size(info.hIcon);
    const SIZE small = icon_size(info.hIconSm);
    EXPECT_EQ(big.cx, GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(big.cy, GetSystemMetrics(SM_CYICON));
    EXPECT_EQ(small.cx, GetSystemMetrics(SM_CXSMICON));
    EXPECT_EQ(small.cy, GetSystemMetrics(SM_CYSMICON));
  }
  EXPECT_FALSE(GetClassInfoExW(GetModuleHandleW(nullptr), kWindowClassName, &info))
      << "unregistered with its owner";
}

}  // namespace
}  // namespace qovra::win32
