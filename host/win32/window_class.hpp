#pragma once
// The main window's class "Window Class": redrawn on every size change,
// its own device context, the program's icon at the system's big and small
// sizes, and no cursor or background brush (the web view covers the whole
// client area; the window paints the theme's colour under it). Registered
// while the object lives. UI thread only.

#include <windows.h>

#include <memory>

#include "host/win32/window_icon.hpp"

namespace qovra::win32 {

inline constexpr wchar_t kWindowClassName[] = L"Window Class";
inline constexpr UINT kWindowClassStyle = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;

class WindowClass {
 public:
  // A failure to register, for instance because the class exists already,
  // is not an error: creating the window then says what is wrong.
  explicit WindowClass(WNDPROC procedure) noexcept;
  ~WindowClass();
  WindowClass(const WindowClass&) = delete;
  WindowClass& operator=(const WindowClass&) = delete;
  WindowClass(WindowClass&&) = delete;
  WindowClass& operator=(WindowClass&&) = delete;

 private:
  // Before the class: they outlive its registration.
  std::unique_ptr<WindowIcon> big_icon_;
  std::unique_ptr<WindowIcon> small_icon_;
  ATOM atom_;
};

}  // namespace qovra::win32
