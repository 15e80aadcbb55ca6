#include "commands/app/app_module.hpp"

#include <array>

#include "commands/app/fixed_command.hpp"

namespace qovra {

namespace {

using commands::FixedCommand;

// The version of the bridge itself, not of the application.
constexpr std::string_view kHostVersion = "1.6.1";

Result<Json> app_version(const CallContext& call) {
  return Json(call.services.config.product.version.to_string());
}

Result<Json> app_name(const CallContext& call) { return Json(call.services.config.product.name); }

Result<Json> host_version(const CallContext&) { return Json(kHostVersion); }

constexpr std::array<FixedCommand, 5> kAppCommands = {{
    {"getAppVersion", app_version, {}},
    {"getAppName", app_name, {}},
    {"getHostVersion", host_version, {}},
    {"show", nullptr, "app > show"},
    {"hide", nullptr, "app > hide"},
}};

}  // namespace

ReadResult read_app_command(const Json& message) {
  return commands::read_fixed_command(message, kAppCommands);
}

}  // namespace qovra
