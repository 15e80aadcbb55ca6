#pragma once
// The host side of the event channel: built-in window events and delivery
// of events to pages.

#include "bridge/module.hpp"
#include "host/window_event.hpp"

namespace qovra {

class EventChannel {
 public:
  // `services` must outlive the channel.
  explicit EventChannel(const BridgeServices& services) : services_(services) {}

  // UI thread. Reacts to a notice of the platform window: emits the built-in
  // event to the windows whose pages listen for it. Failures to deliver are
  // ignored. For CloseRequested the result says whether the window must
  // stay open; otherwise it is false. For Destroyed, `window` may still be
  // in the registry: it is left out of every delivery.
  bool on_window_event(Window& window, const WindowEvent& event);

  // UI thread. The window's document ended (a new one was committed, or its
  // web process ended). Its page registry went with it, so the host's
  // entries for it go too; otherwise a hold nobody can release would keep
  // the window open for good.
  void on_page_gone(Window& window);

 private:
  void after_destroyed(const Window& window);

  const BridgeServices& services_;
};

}  // namespace qovra
