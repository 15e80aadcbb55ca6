#include "host/gtk/translations.hpp"

#include <glib/gi18n-lib.h>

#include <array>
#include <clocale>
#include <cstdarg>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace qovra::gtk {

namespace {

struct CatalogueHome {
  const char* program;
  const char* locale_dir;
};

// Only folders fixed when the program was built, and chosen by where the
// running program itself is, so no folder a stranger can write (the current
// one, one beside a copied program, one named by the environment) is ever
// read: a catalogue's texts are format strings. A program run from its build
// folder reads the catalogues built there; an installed one its
// installation's.
constexpr std::array<CatalogueHome, 3> kHomes{{
    {QOVRA_BUILD_PROGRAM, QOVRA_BUILD_LOCALEDIR},
    {QOVRA_PACKAGE_PROGRAM, QOVRA_PACKAGE_LOCALEDIR},
    {QOVRA_INSTALL_PROGRAM, QOVRA_INSTALL_LOCALEDIR},
}};

const char* locale_dir() {
  // The running program's own path, compared as text: a link planted at one
  // of the paths above leads nowhere, as the kernel names the file itself.
  std::error_code error;
  std::string running = std::filesystem::read_symlink("/proc/self/exe", error).string();
  // A program replaced on disk by an upgrade while it runs.
  constexpr std::string_view kDeleted = " (deleted)";
  if (running.ends_with(kDeleted)) running.resize(running.size() - kDeleted.size());
  for (const auto& home : kHomes)
    if (running == home.program) return home.locale_dir;
  return QOVRA_INSTALL_LOCALEDIR;
}

}  // namespace

void bind_translations() noexcept {
  try {
    std::setlocale(LC_ALL, "");
    bindtextdomain(GETTEXT_PACKAGE, locale_dir());
    bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
  } catch (...) {
    // Without catalogues every text stays English.
  }
}

std::string printf_text(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  gchar* text = g_strdup_vprintf(format, arguments);
  va_end(arguments);
  std::string out = text != nullptr ? text : "";
  g_free(text);
  return out;
}

}  // namespace qovra::gtk
