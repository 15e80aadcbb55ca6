#pragma once
// A window query answer as it crosses the bridge.

#include "base/json.hpp"
#include "host/window_query.hpp"

namespace qovra::commands {

Json to_json(const QueryAnswer& answer);

}  // namespace qovra::commands
