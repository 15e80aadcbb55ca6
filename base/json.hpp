#pragma once
// Every JSON value that crosses the bridge keeps its keys in insertion
// order: replies and payloads are written in the order the records define.

#include <nlohmann/json.hpp>

namespace qovra {

using Json = nlohmann::ordered_json;

}  // namespace qovra
