#pragma once
// The host side of the event channel: built-in window events and delivery
// of events to pages.

#include <optional>
#include <string>

#include "bridge/json.hpp"

#include "bridge/error.hpp"
#include "bridge/module.hpp"
#include "bridge/window_event.hpp"

namespace qovra {

class EventChannel {
 public:
  explicit EventChannel(const BridgeServices& services) : services_(services) {}

  // UI thread. Reacts to a notice of the platform window. For CloseRequested
  // the result says whether the window must stay open; otherwise false.
  bool on_window_event(Window& window, const WindowEvent& event);

 private:
  const BridgeServices& services_;
};

}  // namespace qovra
