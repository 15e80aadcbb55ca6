/*
 * Turns a posted text into a BridgeMessage in two stages: a reader builds the JSON tree through a
 * StrictReader, then take_fields moves the routing fields out and leaves the rest as the payload.
 * The fast reader goes first, and the reference reader runs only when the fast one gives no
 * answer. Both end in take_fields, so field errors are worded the same on either path.
 */
#include "bridge/message.hpp"

#include <utility>

#include "bridge/fast_json_read.hpp"
#include "bridge/json_read.hpp"
#include "bridge/message_readers.hpp"
#include "bridge/strict_reader.hpp"

namespace qovra {

namespace {

// Takes the tree over and stops at the first field that fails, so a message lacking both `cmd` and
// `callback` reports only `cmd`. The reader must be the one that built this tree, as it supplies
// the duplicate key found on the way.
Expected<BridgeMessage, std::string> take_fields(Json root, StrictReader& reader) {
  if (!root.is_object()) return Unexpected(json_read::invalid_type(root, "struct BridgeMessage"));

  auto cmd = json_read::required_string(root, "cmd");
  if (!cmd) return Unexpected(std::move(cmd).error());
  auto host_module = json_read::optional_string(root, "__hostModule");
  if (!host_module) return Unexpected(std::move(host_module).error());
  auto callback = json_read::required_u64(root, "callback");
  if (!callback) return Unexpected(std::move(callback).error());
  auto error = json_read::required_u64(root, "error");
  if (!error) return Unexpected(std::move(error).error());

  // Erased only after the reads above, which look the fields up in this same object; what is left
  // becomes the payload.
  for (auto field : kRoutingFields) root.erase(std::string(field));
  return BridgeMessage{
      .cmd = std::move(*cmd),
      .host_module = std::move(*host_module),
      .callback = *callback,
      .error = *error,
      .payload = std::move(root),
      .duplicate_in_message = reader.take_duplicate_in_message(),
  };
}

}  // namespace

namespace message_readers {

Expected<BridgeMessage, std::string> parse_reference(std::string_view text) {
  if (text.size() > kMaxMessageBytes) return Unexpected(describe_over_limit(text.size()));
  Json root;
  StrictReader reader(root, text);
  if (!Json::sax_parse(text.begin(), text.end(), &reader))
    return Unexpected(reader.error().value_or("invalid JSON"));
  return take_fields(std::move(root), reader);
}

// None means "read it again", and an over-long text gives none too, so that parse_reference words
// that error. A well-formed text with a bad field is different: it returns a present optional
// holding the error, which is final and costs no second reading.
std::optional<Expected<BridgeMessage, std::string>> parse_fast(std::string_view text) {
  if (text.size() > kMaxMessageBytes) return std::nullopt;
  Json root;
  StrictReader reader(root, text);
  if (!read_json_fast(text, reader)) return std::nullopt;
  return take_fields(std::move(root), reader);
}

}  // namespace message_readers

std::string describe_over_limit(std::size_t bytes) {
  return "message of " + std::to_string(bytes) + " bytes is longer than the limit of " +
         std::to_string(kMaxMessageBytes) + " bytes";
}

Expected<BridgeMessage, std::string> parse_bridge_message(std::string_view text) {
  // Boost's parser is the quicker at every length, a short message too; the
  // reference reader reads again, afresh, what it gives up.
  if (auto fast = message_readers::parse_fast(text)) return std::move(*fast);
  return message_readers::parse_reference(text);
}

}  // namespace qovra
