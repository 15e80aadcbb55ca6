#pragma once
// A read message written out in full, for holding two readers to the same
// result: every field, the error text, and the payload with each number's
// kind and each string's exact bytes (nlohmann's == takes 0 and -0 and 0u
// for one value, and its dump refuses invalid UTF-8).

#include <string>

#include "bridge/message.hpp"

namespace qovra::testing {

inline void describe_value(const Json& value, std::string& out) {
  auto raw = [&out](const std::string& text) {
    out += std::to_string(text.size());
    out += ':';
    out += text;
  };
  switch (value.type()) {
    case Json::value_t::object:
      out += '{';
      for (const auto& [key, member] : value.items()) {
        raw(key);
        out += '=';
        describe_value(member, out);
        out += ',';
      }
      out += '}';
      return;
    case Json::value_t::array:
      out += '[';
      for (const auto& element : value) {
        describe_value(element, out);
        out += ',';
      }
      out += ']';
      return;
    case Json::value_t::string:
      out += 's';
      raw(value.get_ref<const Json::string_t&>());
      return;
    case Json::value_t::number_unsigned:
      out += 'u' + value.dump();
      return;
    case Json::value_t::number_integer:
      out += 'i' + value.dump();
      return;
    case Json::value_t::number_float:
      out += 'f' + value.dump();
      return;
    default:
      out += value.dump();
      return;
  }
}

inline std::string describe_message(const Expected<BridgeMessage, std::string>& read) {
  if (!read) return "error: " + read.error();
  std::string out = "cmd=" + read->cmd;
  out += " module=" + read->host_module.value_or("(none)");
  out += " callback=" + std::to_string(read->callback);
  out += " error=" + std::to_string(read->error);
  out += " duplicate=" + read->duplicate_in_message.value_or("(none)");
  out += " payload=";
  describe_value(read->payload, out);
  return out;
}

}  // namespace qovra::testing
