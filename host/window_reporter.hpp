#pragma once
// How a platform window reports to its callbacks, including from work it
// posted to the loop that may run after the window is gone. UI thread only.

#include <memory>
#include <utility>

#include "host/platform.hpp"

namespace qovra {

// Shared by the window host and its posted tasks; `alive` turns false when
// the window has reported its destruction or its host is gone.
struct WindowReporter {
  WindowCallbacks callbacks;
  bool alive = true;

  // The callback's answer: for CloseRequested, whether the window stays.
  bool report(const WindowEvent& event) const {
    return alive && callbacks.on_event && callbacks.on_event(event);
  }
};

// Reports `event` from the loop, after the current callback has returned;
// nothing when the window is gone by then.
inline void post_report(UiDispatcher& ui, const std::shared_ptr<WindowReporter>& reporter, WindowEvent event) {
  ui.post([weak = std::weak_ptr<WindowReporter>(reporter), event = std::move(event)] {
    if (auto r = weak.lock()) r->report(event);
  });
}

}  // namespace qovra
