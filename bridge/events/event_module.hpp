#pragma once
// The Event module: listen, unlisten and emit from the page.

#include "base/json.hpp"

#include "bridge/module.hpp"

namespace qovra {

ReadResult read_event_command(const Json& message);

}  // namespace qovra
