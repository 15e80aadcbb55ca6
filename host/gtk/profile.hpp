#pragma once
// The web context of one window: where its profile lives, its processes'
// limits, spelling, the user's languages and the custom schemes.

#include <webkit2/webkit2.h>

#include "host/gtk/gobject_ptr.hpp"
#include "host/gtk/spelling.hpp"
#include "host/platform.hpp"

namespace qovra::gtk {

// Main thread, before the context's first load. `dictionaries` must outlive
// the context.
GObjectPtr<WebKitWebContext> make_profile(const WindowDescription& description, DictionarySearch& dictionaries);

}  // namespace qovra::gtk
