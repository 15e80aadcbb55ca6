#pragma once
// Window query answers as they cross the bridge. Each record's keys are
// written in a fixed order; whole floats keep their ".0" (1.0, not 1).

#include "bridge/json.hpp"

#include "host/window_query.hpp"

namespace qovra::commands {

Json to_json(const PhysicalPosition& position);  // {"x","y"}
Json to_json(const PhysicalSize& size);          // {"width","height"}
Json to_json(const Monitor& monitor);            // {"name","size","position","scaleFactor"}
Json to_json(const QueryAnswer& answer);

}  // namespace qovra::commands
