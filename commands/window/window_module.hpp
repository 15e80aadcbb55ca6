#pragma once
// The Window module: read-only window queries; every other window command
// is refused with the capability it would need.

#include <string>
#include <string_view>

#include "base/json.hpp"

#include "bridge/module.hpp"

namespace qovra {

ReadResult read_window_command(const Json& message);
// The allowlist refusal for a window command name the reader did not know.
std::string refuse_window_command(std::string_view name);

}  // namespace qovra
