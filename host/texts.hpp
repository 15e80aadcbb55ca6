#pragma once
// The program's own texts in the user's language, on every platform: the
// GTK layer asks gettext, the Windows layer the catalogues built into the
// program (the same po/ files). A text is marked for the catalogues by the
// name of the call that translates it, so write the English literal inside
// the call: translate("Try again").
//
// The platform layer defines the three lookups. Any thread; each answer is
// zero-terminated and lives as long as the process.

#include "host/text_format.hpp"

namespace qovra {

// `msgid` in the user's language, or `msgid` itself.
const char* translate(const char* msgid) noexcept;

// The same for a text that needs `context` to be told apart from another
// with the same English words: translate_in("sentence end", ".").
const char* translate_in(const char* context, const char* msgid) noexcept;

// The form for `n` in the user's language; English's rule (singular for
// one) without a translation.
const char* translate_plural(const char* singular, const char* plural, unsigned long n) noexcept;

// Marks a text for the catalogues where it is written into a table, to be
// translated later with translate().
constexpr const char* mark_text(const char* msgid) noexcept { return msgid; }

}  // namespace qovra
