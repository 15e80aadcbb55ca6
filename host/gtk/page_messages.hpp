#pragma once
// Reading what the top-level document posted to the bridge's handler.

#include <webkit2/webkit2.h>

#include "host/page_text.hpp"

namespace qovra::gtk {

// One message of the handler, as one delivery: a text, the length of a text
// the forwarder kept back, or the array of those the forwarder posted
// together, in posting order.
void deliver_posted(PageTexts& texts, WebKitJavascriptResult* result) noexcept;

}  // namespace qovra::gtk
