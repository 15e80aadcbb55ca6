#pragma once
// The two readers behind parse_bridge_message, apart, for the tests and the
// fuzzer that hold them to the same results. Not for other callers.

#include <optional>
#include <string>
#include <string_view>

#include "base/expected.hpp"
#include "bridge/message.hpp"

namespace qovra::message_readers {

// nlohmann's reader alone: the reference, with every error worded.
Expected<BridgeMessage, std::string> parse_reference(std::string_view text);

// The fast reader alone. None when it gave the text up:
// a syntax error, a refusal by the document builder or anything it is not
// sure about, all of which the reference reader reads and words.
std::optional<Expected<BridgeMessage, std::string>> parse_fast(std::string_view text);

}  // namespace qovra::message_readers
