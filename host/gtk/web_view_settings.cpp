#include "host/gtk/web_view_settings.hpp"

#include "host/gtk/fake_devices.hpp"
#include "host/gtk/popup_windows.hpp"

namespace qovra::gtk {

GObjectPtr<WebKitSettings> make_web_view_settings(WebKitWebContext* context, const WindowSettings& window) {
  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
  mark_main_view(settings.get());
  // Camera and microphone for pages that ask; the prompt asks the user.
  webkit_settings_set_enable_media_stream(settings.get(), TRUE);
  // The engine cannot read an accelerated canvas back into a print
  // document: it prints as a black box. Drawn on the CPU it prints as shown.
  webkit_settings_set_enable_2d_canvas_acceleration(settings.get(), FALSE);
  use_fake_devices(context, settings.get());
  if (window.user_agent) webkit_settings_set_user_agent(settings.get(), window.user_agent->c_str());
  return settings;
}

}  // namespace qovra::gtk
