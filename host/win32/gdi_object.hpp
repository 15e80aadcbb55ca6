#pragma once
// GDI objects (brushes, bitmaps) deleted with their owner.

#include <windows.h>

#include <memory>
#include <type_traits>

namespace qovra::win32 {

template <class Handle>
struct GdiObjectDeleter {
  void operator()(Handle object) const noexcept { DeleteObject(object); }
};

template <class Handle>
using UniqueGdiObject = std::unique_ptr<std::remove_pointer_t<Handle>, GdiObjectDeleter<Handle>>;

using UniqueBrush = UniqueGdiObject<HBRUSH>;

}  // namespace qovra::win32
