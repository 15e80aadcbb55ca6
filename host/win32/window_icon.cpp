#include "host/win32/window_icon.hpp"

#include <commctrl.h>

#include <cstring>
#include <vector>

#include "host/win32/system_error.hpp"

namespace qovra::win32 {

namespace {

struct BitmapDeleter {
  void operator()(HBITMAP bitmap) const noexcept { DeleteObject(bitmap); }
};
using UniqueBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;

// A 32-bit top-down DIB in BGRA order with its alpha channel.
UniqueBitmap colour_bitmap(const RgbaIcon& image) {
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = static_cast<LONG>(image.width);
  // A negative height puts the top row first in memory, so the loop below can copy pixels in index
  // order.
  header.bV5Height = -static_cast<LONG>(image.height);
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  // In little-endian memory these masks put blue in byte 0 and red in byte 2, hence the swap in
  // the loop.
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap =
      CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (bitmap == nullptr) return nullptr;
  auto* out = static_cast<std::uint8_t*>(bits);
  const std::uint8_t* in = image.rgba.data();
  for (std::size_t i = 0; i < static_cast<std::size_t>(image.width) * image.height; ++i) {
    out[4 * i + 0] = in[4 * i + 2];
    out[4 * i + 1] = in[4 * i + 1];
    out[4 * i + 2] = in[4 * i + 0];
    out[4 * i + 3] = in[4 * i + 3];
  }
  GdiFlush();
  return UniqueBitmap(bitmap);
}

// The AND mask: set where the image is fully transparent. Rows of a
// monochrome bitmap are padded to 16 bits.
UniqueBitmap mask_bitmap(const RgbaIcon& image) {
  // In bytes: a width of 17 gives 32 / 16 = 2 words, so 4 bytes a row.
  std::size_t stride = ((image.width + 15) / 16) * 2;
  std::vector<std::uint8_t> mask(stride * image.height, 0);
  // The leftmost pixel is a byte's highest bit: x = 10 sets 0x20 in byte 1 of its row.
  for (std::uint32_t y = 0; y < image.height; ++y)
    for (std::uint32_t x = 0; x < image.width; ++x)
      if (image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4 + 3] == 0)
        mask[y * stride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  return UniqueBitmap(CreateBitmap(static_cast<int>(image.width), static_cast<int>(image.height), 1, 1, mask.data()));
}

}  // namespace

Result<std::unique_ptr<WindowIcon>> WindowIcon::create(const RgbaIcon& image) {
  // Both bitmap helpers index the pixels without checking bounds, so they rely on this test.
  if (image.width == 0 || image.height == 0 ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
    return fail("the window icon's pixels do not match its size");
  UniqueBitmap colour = colour_bitmap(image);
  UniqueBitmap mask = mask_bitmap(image);
  if (!colour || !mask) return Unexpected(win32_failure("the window icon's bitmaps cannot be made", GetLastError()));
  ICONINFO info{};
  // TRUE makes an icon; FALSE would make a cursor.
  info.fIcon = TRUE;
  info.hbmMask = mask.get();
  info.hbmColor = colour.get();
  // The icon copies both bitmaps.
  HICON icon = CreateIconIndirect(&info);
  if (icon == nullptr) return Unexpected(win32_failure("the window icon cannot be made", GetLastError()));
  return std::unique_ptr<WindowIcon>(new WindowIcon(icon));
}

std::unique_ptr<WindowIcon> WindowIcon::from_program(int size) noexcept {
  if (size <= 0) return nullptr;
  HINSTANCE program = GetModuleHandleW(nullptr);
  HICON icon = nullptr;
  // Scaled down from a larger image rather than up from a smaller one,
  // where the group has no image of the size. Only Common Controls 6 (the
  // program's manifest asks for it) has the call, and mingw-w64 no import
  // for it.
  using LoadScaledDown = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*);
  HMODULE controls = GetModuleHandleW(L"comctl32.dll");
  auto load_scaled_down = controls != nullptr ? reinterpret_cast<LoadScaledDown>(reinterpret_cast<void (*)()>(
                                                    GetProcAddress(controls, "LoadIconWithScaleDown")))
                                              : nullptr;
  if (load_scaled_down == nullptr ||
      FAILED(load_scaled_down(program, MAKEINTRESOURCEW(kProgramIconResource), size, size, &icon)))
    icon = static_cast<HICON>(
        LoadImageW(program, MAKEINTRESOURCEW(kProgramIconResource), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
  if (icon == nullptr) return nullptr;
  try {
    return std::unique_ptr<WindowIcon>(new WindowIcon(icon));
  } catch (...) {
    DestroyIcon(icon);
    return nullptr;
  }
}

WindowIcon::~WindowIcon() { DestroyIcon(icon_); }

}  // namespace qovra::win32
