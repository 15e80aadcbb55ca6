#pragma once
// One message as the page posts it, and the strict reader that turns the
// posted text into it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"

#include "base/expected.hpp"
#include "bridge/reply.hpp"

namespace qovra {

// Longer texts are refused unread. Event payloads of several megabytes fit
// with room for escapes; reading one message this long keeps the UI thread
// busy for tens of milliseconds, not seconds, and its tree in memory small.
inline constexpr std::size_t kMaxMessageBytes = 16 * 1024 * 1024;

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
// message: a text over kMaxMessageBytes (not read at all), a syntax error
// with its line and column, a repeated top-level field, a missing field or a
// value of the wrong type.
Expected<BridgeMessage, std::string> parse_bridge_message(std::string_view text);

// Any thread. The reader's error for a text of `bytes` bytes over the limit.
std::string describe_over_limit(std::size_t bytes);

}  // namespace qovra
