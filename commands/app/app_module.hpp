#pragma once
// The App and Notification modules: fixed facts, refusals for the rest.

#include "base/json.hpp"

#include "bridge/module.hpp"

namespace qovra {

ReadResult read_app_command(const Json& message);
ReadResult read_notification_command(const Json& message);

}  // namespace qovra
