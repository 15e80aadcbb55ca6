#include "host/win32/window_class.hpp"

namespace qovra::win32 {

WindowClass::WindowClass(WNDPROC procedure) noexcept
    : big_icon_(WindowIcon::from_program(GetSystemMetrics(SM_CXICON))),
      small_icon_(WindowIcon::from_program(GetSystemMetrics(SM_CXSMICON))) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = kWindowClassStyle;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  // Alt+Tab and the task bar show these until the window sets its own.
  window_class.hIcon = big_icon_ ? big_icon_->handle() : nullptr;
  window_class.hIconSm = small_icon_ ? small_icon_->handle() : nullptr;
  window_class.lpszClassName = kWindowClassName;
  atom_ = RegisterClassExW(&window_class);
}

WindowClass::~WindowClass() {
  if (atom_ != 0) UnregisterClassW(kWindowClassName, GetModuleHandleW(nullptr));
}

}  // namespace qovra::win32
