#pragma once
// The compiled catalogues of po/, one per language, built into the
// program: Windows has no gettext to read them from files. The table is
// written by the build (host/win32/CMakeLists.txt).

#include <span>
#include <string_view>

namespace qovra::win32 {

struct BuiltInCatalogue {
  std::string_view language;  // as po/LINGUAS names it: "de", "pt_BR"
  std::string_view bytes;     // the .mo file msgfmt made
};

// Every language's catalogue, in po/LINGUAS's order. Any thread.
std::span<const BuiltInCatalogue> built_in_catalogues() noexcept;

}  // namespace qovra::win32
