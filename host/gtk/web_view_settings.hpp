#pragma once
// The web view's settings, before it is built.

#include <webkit2/webkit2.h>

#include "host/gtk/gobject_ptr.hpp"
#include "host/platform.hpp"

namespace qovra::gtk {

GObjectPtr<WebKitSettings> make_web_view_settings(WebKitWebContext* context, const WindowSettings& window);

}  // namespace qovra::gtk
