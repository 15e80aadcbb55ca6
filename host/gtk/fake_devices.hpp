#pragma once
// The engine's fake camera and microphone and a fixed location, in test
// builds only (their application address is on loopback): machines that
// run the tests have no such devices. Elsewhere it does nothing. UI thread.

#include <webkit2/webkit2.h>

namespace qovra::gtk {

void use_fake_devices(WebKitWebContext* context, WebKitSettings* settings);

}  // namespace qovra::gtk
