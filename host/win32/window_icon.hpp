#pragma once
// A window icon: the program's own icon resource drawn at the size the
// system asks for, or made from the program's RGBA image, alpha kept. The
// icon must outlive every window and class that shows it.

#include <windows.h>

#include <memory>

#include "base/error.hpp"
#include "src/config/app_config.hpp"

namespace qovra::win32 {

// The program's icon group in its resources (host/win32/resources).
inline constexpr WORD kProgramIconResource = 1;

class WindowIcon {
 public:
  static Result<std::unique_ptr<WindowIcon>> create(const RgbaIcon& image);
  // The program file's icon (its first icon group, which Explorer and the
  // task bar show) at `size` pixels square: the group's image of that size,
  // or a larger one scaled down. None when the program carries no icon.
  static std::unique_ptr<WindowIcon> from_program(int size) noexcept;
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
