#pragma once
// Answering one window query from a worker thread.

#include <optional>
#include <string>

#include "base/json.hpp"

#include "bridge/module.hpp"
#include "host/window_query.hpp"

namespace qovra::commands {

// Worker thread. Picks the window named `label` (none: the calling window),
// asks the UI thread for the answer and blocks until it arrives or is
// dropped. Never call it on the UI thread: it would wait on itself.
Result<Json> run_window_query(const CallContext& call, const std::optional<std::string>& label,
                              WindowQuery query);

}  // namespace qovra::commands
