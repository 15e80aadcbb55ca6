#pragma once
// The App and Notification modules: fixed facts, refusals for the rest.

#include <nlohmann/json.hpp>

#include "bridge/module.hpp"

namespace qovra {

ReadResult read_app_command(const nlohmann::json& message);
ReadResult read_notification_command(const nlohmann::json& message);

}  // namespace qovra
