#pragma once
// One message as the page posts it, and the strict reader that turns the
// posted text into it.

#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"

#include "base/expected.hpp"
#include "bridge/reply.hpp"

namespace qovra {

struct BridgeMessage {
  std::string cmd;
  std::optional<std::string> host_module;  // `__hostModule`; absent or null: none
  CallbackId callback;
  CallbackId error;
  Json payload;  // an object: every other top-level field, in posting order
  // The first key written twice directly inside the top-level `message`
  // object. Its value would be ambiguous, so a module call must refuse it.
  std::optional<std::string> duplicate_in_message;
};

// Any thread. Reads `text` as one JSON object. The error is the reader's own
// message: a syntax error with its line and column, a repeated top-level
// field, a missing field or a value of the wrong type.
Expected<BridgeMessage, std::string> parse_bridge_message(std::string_view text);

}  // namespace qovra
