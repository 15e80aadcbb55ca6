/*
 * Turns the name of a window command into a refusal text built around a capability. A constant
 * table pairs known names with capabilities, and a name it lacks gets a general one, so the lookup
 * itself has no "not found" result. No state is kept between calls. Even a supported query name
 * would be refused here, so callers must sort those out first.
 */
#include <array>

#include "bridge/refusal.hpp"
#include "commands/window/window_module.hpp"

namespace qovra {

namespace {

struct RefusedCommand {
  std::string_view name;
  // Text for the refusal, not a key: "toggleMaximize" puts two capabilities in one string, and
  // "__toggleDevtools" has one outside "window > ".
  std::string_view capability;
};

// Names are compared byte for byte, so a name that differs from one of
// these only in letter case falls through to "window".
constexpr std::array<RefusedCommand, 31> kRefusals = {{
    {"center", "window > center"},
    {"requestUserAttention", "window > requestUserAttention"},
    {"setResizable", "window > setResizable"},
    {"setTitle", "window > setTitle"},
    {"maximize", "window > maximize"},
    {"unmaximize", "window > unmaximize"},
    {"toggleMaximize", "window > maximize and window > unmaximize"},
    {"__toggleMaximize", "window > maximize and window > unmaximize"},
    {"minimize", "window > minimize"},
    {"unminimize", "window > unminimize"},
    {"show", "window > show"},
    {"hide", "window > hide"},
    {"close", "window > close"},
    {"setDecorations", "window > setDecorations"},
    {"setAlwaysOnTop", "window > setAlwaysOnTop"},
    {"setContentProtected", "window > setContentProtected"},
    {"setSize", "window > setSize"},
    {"setMinSize", "window > setMinSize"},
    {"setMaxSize", "window > setMaxSize"},
    {"setPosition", "window > setPosition"},
    {"setFullscreen", "window > setFullscreen"},
    {"setIcon", "window > setIcon"},
    {"setSkipTaskbar", "window > setSkipTaskbar"},
    {"setCursorGrab", "window > setCursorGrab"},
    {"setCursorVisible", "window > setCursorVisible"},
    {"setCursorIcon", "window > setCursorIcon"},
    {"setCursorPosition", "window > setCursorPosition"},
    {"setIgnoreCursorEvents", "window > setIgnoreCursorEvents"},
    {"startDragging", "window > startDragging"},
    {"print", "window > print"},
    {"__toggleDevtools", "devtools"},
}};

constexpr std::string_view kAnyOtherCapability = "window";

}  // namespace

std::string refuse_window_command(std::string_view name) {
  // The first match wins, so a second row with the same name would never be reached.
  for (const auto& refused : kRefusals)
    if (refused.name == name) return allowlist_refusal(refused.capability);
  // An empty or unlisted name ends here: "setZoom" is refused with plain "window", "setTitle" with
  // "window > setTitle".
  return allowlist_refusal(kAnyOtherCapability);
}

}  // namespace qovra
