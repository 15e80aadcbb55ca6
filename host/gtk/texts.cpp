// The portable texts through gettext, in our text domain.

#include "host/texts.hpp"

#include <glib/gi18n-lib.h>

namespace qovra {

const char* translate(const char* msgid) noexcept { return g_dgettext(GETTEXT_PACKAGE, msgid); }

const char* translate_in(const char* context, const char* msgid) noexcept {
  return g_dpgettext2(GETTEXT_PACKAGE, context, msgid);
}

const char* translate_plural(const char* singular, const char* plural, unsigned long n) noexcept {
  return g_dngettext(GETTEXT_PACKAGE, singular, plural, n);
}

}  // namespace qovra
