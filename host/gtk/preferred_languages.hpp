#pragma once
// Tells the engine the user's languages, so that navigator.languages and
// the Accept-Language header the service receives follow the desktop.

#include <webkit2/webkit2.h>

namespace qovra::gtk {

// The languages GLib reads from LANGUAGE and the locale, most preferred
// first, as BCP 47 tags. Main thread, before the context's first load.
void set_preferred_languages(WebKitWebContext* context);

}  // namespace qovra::gtk
