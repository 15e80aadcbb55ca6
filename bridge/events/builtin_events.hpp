#pragma once
// The events the host emits for a window, by name and payload.

#include <string_view>

#include "base/json.hpp"

#include "host/window_event.hpp"

namespace qovra {

namespace event_name {
inline constexpr std::string_view kResize = "host://resize";
inline constexpr std::string_view kMove = "host://move";
inline constexpr std::string_view kCloseRequested = "host://close-requested";
inline constexpr std::string_view kDestroyed = "host://destroyed";
inline constexpr std::string_view kFocus = "host://focus";
inline constexpr std::string_view kBlur = "host://blur";
inline constexpr std::string_view kScaleChange = "host://scale-change";
inline constexpr std::string_view kFileDropHover = "host://file-drop-hover";
inline constexpr std::string_view kFileDrop = "host://file-drop";
inline constexpr std::string_view kFileDropCancelled = "host://file-drop-cancelled";
inline constexpr std::string_view kThemeChanged = "host://theme-changed";
}  // namespace event_name

struct BuiltinEvent {
  std::string_view name;
  Json payload;  // keys in the order pages are promised
};

// The event a window notice becomes.
BuiltinEvent to_builtin_event(const WindowEvent& event);

}  // namespace qovra
