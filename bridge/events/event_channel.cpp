#include "bridge/events/event_channel.hpp"

#include "bridge/events/builtin_events.hpp"
#include "bridge/events/event_delivery.hpp"
#include "bridge/events/event_scripts.hpp"

namespace qovra {

bool EventChannel::on_window_event(Window& window, const WindowEvent& event) {
  const bool destroyed = std::holds_alternative<window_event::Destroyed>(event);
  // Only a listener the page registered with its own label keeps the window
  // open; one without a label merely hears the request.
  const bool keep_open =
      std::holds_alternative<window_event::CloseRequested>(event) &&
      window.listeners().has(ListenerKey{window.label(), std::string(event_name::kCloseRequested)});

  if (const auto* drop = std::get_if<window_event::FileDrop>(&event);
      drop != nullptr && drop->notice.kind == FileDropNotice::Kind::Dropped) {
    for (const auto& path : drop->notice.paths) services_.scopes.fs.allow(path);
  }

  const BuiltinEvent builtin = to_builtin_event(event);
  (void)emit_window_event(services_.windows, services_.names, window, builtin.name, builtin.payload,
                          destroyed);
  if (destroyed) after_destroyed(window);
  return keep_open;
}

void EventChannel::on_page_gone(Window& window) { window.listeners().clear(); }

// The remaining pages drop the window from their metadata.
void EventChannel::after_destroyed(const Window& window) {
  const std::string script = metadata_update_script(window.label());
  services_.windows.for_each_while(
      [&](Window& other) { return &other == &window || other.evaluate_script(script); });
}

}  // namespace qovra
