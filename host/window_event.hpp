#pragma once
// Window notices the platform layer reports to the event channel, on the UI
// thread.

#include <variant>

#include "host/file_drop.hpp"
#include "host/window_query.hpp"

namespace qovra::window_event {

struct Resized { PhysicalSize size; };          // inner size
struct Moved { PhysicalPosition position; };    // outer frame position
struct CloseRequested {};
struct Destroyed {};
struct Focused {};
struct Blurred {};
struct ScaleChanged { double scale_factor; PhysicalSize size; };
struct ThemeChanged { Theme theme; };
struct FileDrop { FileDropNotice notice; };

}  // namespace qovra::window_event

namespace qovra {

using WindowEvent = std::variant<window_event::Resized, window_event::Moved, window_event::CloseRequested,
                                 window_event::Destroyed, window_event::Focused, window_event::Blurred,
                                 window_event::ScaleChanged, window_event::ThemeChanged, window_event::FileDrop>;

}  // namespace qovra
