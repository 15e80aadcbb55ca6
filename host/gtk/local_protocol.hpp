#pragma once
// Custom schemes served by the host for the web view.

#include <webkit2/webkit2.h>

#include "host/platform.hpp"

namespace qovra::gtk {

// Registers `handler` on `context`; every request is answered through it,
// on the UI thread, and its failure fails the request.
void register_uri_scheme(WebKitWebContext* context, const SchemeHandler& handler);

}  // namespace qovra::gtk
