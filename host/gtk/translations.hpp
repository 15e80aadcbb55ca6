#pragma once
// The program's own texts in the user's language: the C library's locale
// from the environment and the catalogue folder for our text domain.

#include <glib.h>

#include <string>

namespace qovra::gtk {

// Sets the locale from the environment and binds our text domain, with
// UTF-8 texts whatever the locale's codeset. Main thread, before GTK starts
// and before any text is translated.
void bind_translations() noexcept;

// printf into a string, for translated formats: a translation may reorder
// the arguments ("%2$s … %1$s").
std::string printf_text(const char* format, ...) G_GNUC_PRINTF(1, 2);

}  // namespace qovra::gtk
