#pragma once
// The application's own command table: commands a page calls by name with
// named arguments, run at once on the UI thread.

#include <string_view>

#include "base/json.hpp"

#include "base/error.hpp"

namespace qovra {

// UI thread. Runs the application command `cmd` with the payload `args` (an
// object). Unknown commands fail with "command <cmd> not found".
Result<Json> run_app_command(std::string_view cmd, const Json& args);

}  // namespace qovra
