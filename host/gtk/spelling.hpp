#pragma once
// Spell checking of editable fields in the languages of the user's locale,
// with the engine's guesses in the context menu. UI thread only.

#include <webkit2/webkit2.h>

namespace qovra::gtk {

// Turns spell checking on for `context` with one installed dictionary per
// language of the user's locale; leaves it off when none fits, with one
// line on standard error naming the languages.
void enable_spell_checking(WebKitWebContext* context);

}  // namespace qovra::gtk
