#pragma once
// The physical-pixel records and the theme as they cross the bridge, shared
// by window query answers and built-in event payloads. Each record's keys
// are written in a fixed order; whole floats keep their ".0" (1.0, not 1).

#include <string_view>

#include "base/json.hpp"
#include "host/window_query.hpp"

namespace qovra {

Json to_json(const PhysicalPosition& position);  // {"x","y"}
Json to_json(const PhysicalSize& size);          // {"width","height"}
Json to_json(const Monitor& monitor);            // {"name","size","position","scaleFactor"}
std::string_view theme_name(Theme theme);        // "light" or "dark"

}  // namespace qovra
