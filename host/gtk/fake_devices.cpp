#include "host/gtk/fake_devices.hpp"

namespace qovra::gtk {

#ifdef QOVRA_FAKE_DEVICES

namespace {

// The test pages expect exactly this place.
constexpr double kLatitude = 48.8584;
constexpr double kLongitude = 2.2945;
constexpr double kAccuracy = 10.0;

gboolean on_geolocation_start(WebKitGeolocationManager* manager, gpointer) noexcept {
  WebKitGeolocationPosition* position = webkit_geolocation_position_new(kLatitude, kLongitude, kAccuracy);
  webkit_geolocation_manager_update_position(manager, position);
  webkit_geolocation_position_free(position);
  return TRUE;
}

}  // namespace

void use_fake_devices(WebKitWebContext* context, WebKitSettings* settings) {
  webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
  // Lives as long as the context, like the manager it is connected to.
  g_signal_connect(webkit_web_context_get_geolocation_manager(context), "start",
                   G_CALLBACK(on_geolocation_start), nullptr);
}

#else

void use_fake_devices(WebKitWebContext*, WebKitSettings*) {}

#endif

}  // namespace qovra::gtk
