/*
 * Hands an event's script to the windows that a predicate selects. The three emit functions differ
 * only in that predicate, and deliver does the walk for all of them. The first refusal ends the
 * walk and becomes the error, while windows reached earlier keep what they were handed.
 */
#include "bridge/events/event_delivery.hpp"

#include "bridge/events/event_scripts.hpp"

namespace qovra {

namespace {

// Walks the windows for which `wanted` holds, handing each the delivery
// script, until one refuses it. The script is only written once some window
// wants it: most built-in events reach no page at all.
template <class Wanted>
Result<void> deliver(const WindowRegistry& windows, const PageNames& names, const EventDelivery& delivery,
                     Wanted&& wanted) {
  std::optional<std::string> script;
  // The callback can only say go on or stop, so the refusing window is noted here. Still null
  // after the walk means success, even if no window was wanted.
  const Window* refused = nullptr;
  windows.for_each_while([&](Window& window) {
    if (!wanted(window)) return true;
    if (!script) script = delivery_script(names, delivery.event, delivery.source_label, delivery.payload);
    if (window.evaluate_script(*script)) return true;
    refused = &window;
    return false;
  });
  if (refused != nullptr) return Unexpected(script_not_handed_over(*refused));
  return {};
}

}  // namespace

Error script_not_handed_over(const Window& window) {
  return Error("failed to evaluate script in window `" + window.label() + "`",
               Error("the window is closed or the event loop has ended"));
}

Result<void> emit_to_all(const WindowRegistry& windows, const PageNames& names,
                         const EventDelivery& delivery) {
  return deliver(windows, names, delivery, [](const Window&) { return true; });
}

Result<void> emit_to_label(const WindowRegistry& windows, const PageNames& names, std::string_view label,
                           const EventDelivery& delivery) {
  return deliver(windows, names, delivery, [label](const Window& window) { return window.label() == label; });
}

Result<void> emit_window_event(const WindowRegistry& windows, const PageNames& names, const Window& source,
                               std::string_view event, const Json& payload, bool skip_source) {
  // Both keys are built once, before the walk. For a source labelled `main`, a page listening
  // without a label or with `main` gets the event; one listening only with `other` does not.
  const ListenerKey any_window{std::nullopt, std::string(event)};
  const ListenerKey this_window{source.label(), std::string(event)};
  return deliver(windows, names, EventDelivery{event, source.label(), payload}, [&](Window& window) {
    // Compared by address, so this leaves out exactly the source window.
    if (skip_source && &window == &source) return false;
    return window.listeners().has(any_window) || window.listeners().has(this_window);
  });
}

}  // namespace qovra
