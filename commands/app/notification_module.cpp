#include <array>

#include "commands/app/app_module.hpp"
#include "commands/app/fixed_command.hpp"

namespace qovra {

namespace {

using commands::FixedCommand;

// This program never shows notifications, so both permission answers are
// fixed and negative; neither the system nor the user is asked.
Result<Json> request_permission(const CallContext&) { return Json("denied"); }

Result<Json> permission_granted(const CallContext&) { return Json(false); }

constexpr std::array<FixedCommand, 3> kNotificationCommands = {{
    {"notification", nullptr, "notification > all"},
    {"requestNotificationPermission", request_permission, {}},
    {"isNotificationPermissionGranted", permission_granted, {}},
}};

}  // namespace

ReadResult read_notification_command(const Json& message) {
  return commands::read_fixed_command(message, kNotificationCommands);
}

}  // namespace qovra
