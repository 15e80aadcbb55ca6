// The event name rule and the scripts that carry names and payloads to the
// page. Input: a name, a NUL byte, then the payload (as JSON when it reads
// as JSON, else as a text). A name the rule admits can never end its quoted
// literal, and a payload always reads back from the script.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/events/event_scripts.hpp"
#include "bridge/events/name_rule.hpp"
#include "script_shape.hpp"

namespace qovra::fuzz {
namespace {

const PageNames kNames{"emit-fn", "listeners-obj"};

bool ascii_rule(std::string_view name) {
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '/' && c != ':' && c != '_') return false;
  return true;
}

void check(const std::string& script) {
  if (!balanced_script(script)) fault("script out of shape", script);
}

}  // namespace
}  // namespace qovra::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qovra;
  using namespace qovra::fuzz;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto split = input.find('\0');
  const std::string name(input.substr(0, split));
  const std::string_view payload_text = split == std::string_view::npos ? "" : input.substr(split + 1);

  const bool valid = is_valid_name(name);
  bool ascii = true;
  for (char c : name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii && valid != ascii_rule(name)) fault("name rule differs on ASCII", name);

  Json payload = Json::parse(payload_text, nullptr, false);
  const bool from_json = !payload.is_discarded();
  if (!from_json) payload = Json(std::string(payload_text));  // may be bad UTF-8: written with U+FFFD

  const std::optional<std::string> label = valid ? std::optional<std::string>(name) : std::nullopt;
  auto delivery = delivery_script(kNames, valid ? name : "e", label, payload);
  check(delivery);
  auto written = delivery_payload(delivery);
  if (!written) fault("delivery frame", delivery);
  check_script_json(*written, delivery);
  if (from_json && *parse_json(*written) != payload) fault("payload does not read back", delivery);

  check(metadata_update_script(name));
  if (!valid) return 0;
  for (std::string_view bad : {"'", "\\", "\n", "\r", "\"", "\u2028", "\u2029"})
    if (name.find(bad) != std::string::npos) fault("the rule admits a character that ends a literal", name);
  check(registration_script(kNames, name, label, 3, 9));
  check(unlisten_script(kNames, name, 3));
  return 0;
}
