#include "commands/modules.hpp"

#include <array>

#include "bridge/events/event_module.hpp"
#include "commands/app/app_module.hpp"
#include "commands/shell/shell_module.hpp"
#include "commands/window/window_module.hpp"

namespace qovra {

namespace {

constexpr std::array<ModuleEntry, 5> kModules = {{
    {"App", read_app_command},
    {"Window", read_window_command, refuse_window_command},
    {"Shell", read_shell_command},
    {"Event", read_event_command},
    {"Notification", read_notification_command},
}};

}  // namespace

ModuleTable builtin_modules() { return kModules; }

}  // namespace qovra
