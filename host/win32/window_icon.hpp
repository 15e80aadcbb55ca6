#pragma once
// A window icon made from the program's RGBA image, alpha kept. The icon
// must outlive every window that shows it.

#include <windows.h>

#include <memory>

#include "base/error.hpp"
#include "src/config/app_config.hpp"

namespace qovra::win32 {

class WindowIcon {
 public:
  static Result<std::unique_ptr<WindowIcon>> create(const RgbaIcon& image);
  ~WindowIcon();
  WindowIcon(const WindowIcon&) = delete;
  WindowIcon& operator=(const WindowIcon&) = delete;
  WindowIcon(WindowIcon&&) = delete;
  WindowIcon& operator=(WindowIcon&&) = delete;

  HICON handle() const noexcept { return icon_; }

 private:
  explicit WindowIcon(HICON icon) : icon_(icon) {}
  HICON icon_;
};

}  // namespace qovra::win32
