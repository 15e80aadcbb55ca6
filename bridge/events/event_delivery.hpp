#pragma once
// Delivering an event to the pages of the run's windows. Every walk holds
// the window list and stops at the first window whose script cannot be
// handed over.

#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"

#include "base/error.hpp"
#include "bridge/page_names.hpp"
#include "host/window_registry.hpp"

namespace qovra {

struct EventDelivery {
  std::string_view event;
  std::optional<std::string> source_label;  // the window the event is emitted for
  const Json& payload;                      // null when there is none
};

// Any thread. Delivers to every window, whatever its pages listen to.
Result<void> emit_to_all(const WindowRegistry& windows, const PageNames& names,
                         const EventDelivery& delivery);

// Any thread. Delivers to every window labelled `label`; none is no error.
Result<void> emit_to_label(const WindowRegistry& windows, const PageNames& names, std::string_view label,
                           const EventDelivery& delivery);

// UI thread. A built-in event of `source`: delivered to each window whose
// registry has a listener for it without a label or with the source's label.
// `source` itself is left out when `skip_source` (it is being destroyed).
Result<void> emit_window_event(const WindowRegistry& windows, const PageNames& names, const Window& source,
                               std::string_view event, const Json& payload, bool skip_source);

// The error of a script that could not be handed to `window`.
Error script_not_handed_over(const Window& window);

}  // namespace qovra
