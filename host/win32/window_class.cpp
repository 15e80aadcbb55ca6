/*
 * Registers the window class for this module on construction and removes it on destruction, but
 * only if its own registration succeeded, so a class registered earlier by other code stays.
 */
#include "host/win32/window_class.hpp"

namespace qovra::win32 {

WindowClass::WindowClass(WNDPROC procedure) noexcept {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = kWindowClassStyle;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = kWindowClassName;
  atom_ = RegisterClassExW(&window_class);
}

WindowClass::~WindowClass() {
  if (atom_ != 0) UnregisterClassW(kWindowClassName, GetModuleHandleW(nullptr));
}

}  // namespace qovra::win32
