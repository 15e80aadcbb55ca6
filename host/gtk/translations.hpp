#pragma once
// The program's own texts in the user's language: the C library's locale
// from the environment and the catalogue folder for our text domain.

namespace qovra::gtk {

// Sets the locale from the environment and binds our text domain, with
// UTF-8 texts whatever the locale's codeset. Main thread, before GTK starts
// and before any text is translated.
void bind_translations() noexcept;

}  // namespace qovra::gtk
