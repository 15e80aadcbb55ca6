/*
 * Words the errors of JSON reading and reads single fields out of an already parsed object. A
 * field reader looks its field up once, checks the stored type before taking the value, and
 * returns either a copy or a text built by the wording functions here. Those functions share the
 * quoting and the description of values, so the same mistake is reported alike whichever field it
 * is in.
 */
#include "bridge/json_read.hpp"

namespace qovra::json_read {

namespace {

std::string backquoted(std::string_view name) {
  std::string out = "`";
  out += name;
  out += '`';
  return out;
}

// Gives the kind of a value, with the value itself for booleans, numbers and strings: -3 becomes
// "integer `-3`". An array or object of any size gives a single word, which keeps the error text
// short.
std::string describe(const Json& value) {
  using T = Json::value_t;
  switch (value.type()) {
    case T::null:
      return "null";
    case T::boolean:
      return "boolean " + backquoted(value.get<bool>() ? "true" : "false");
    case T::number_unsigned:
    case T::number_integer:
      return "integer " + backquoted(value.dump());
    case T::number_float:
      return "floating point " + backquoted(value.dump());
    case T::string:
      // With its default handler dump throws on a string that is not valid UTF-8; replace
      // substitutes the bad bytes, so wording an error does not raise one of its own.
      return "string " + value.dump(-1, ' ', false, Json::error_handler_t::replace);
    case T::array:
      return "sequence";
    case T::object:
      return "map";
    default:
      return "value";
  }
}

}  // namespace

std::string missing_field(std::string_view field) { return "missing field " + backquoted(field); }

std::string duplicate_field(std::string_view field) { return "duplicate field " + backquoted(field); }

std::string unknown_variant(std::string_view name, std::span<const std::string_view> expected) {
  std::string out = "unknown variant " + backquoted(name) + ", expected ";
  if (expected.size() == 1) return out + backquoted(expected.front());
  out += "one of ";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (i != 0) out += ", ";
    out += backquoted(expected[i]);
  }
  return out;
}

std::string invalid_type(const Json& value, std::string_view expected) {
  std::string out = "invalid type: " + describe(value) + ", expected ";
  out += expected;
  return out;
}

// Reads back what unknown_variant wrote: the name lies between the first two back quotes, so
// "unknown variant `foo`, expected `bar`" gives foo. A text with another opening, or with fewer
// than two back quotes, gives none. The wording of the two functions must therefore change
// together.
std::optional<std::string> unknown_variant_name(std::string_view text) {
  if (!text.starts_with("unknown variant")) return std::nullopt;
  auto first = text.find('`');
  if (first == std::string_view::npos) return std::nullopt;
  auto second = text.find('`', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  return std::string(text.substr(first + 1, second - first - 1));
}

Expected<std::string, std::string> required_string(const Json& object, std::string_view field) {
  auto it = object.find(field);
  if (it == object.end()) return Unexpected(missing_field(field));
  if (!it->is_string()) return Unexpected(invalid_type(*it, "a string"));
  return it->get<std::string>();
}

Expected<std::optional<std::string>, std::string> optional_string(const Json& object,
                                                                  std::string_view field) {
  auto it = object.find(field);
  if (it == object.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return Unexpected(invalid_type(*it, "a string"));
  return std::optional<std::string>(it->get<std::string>());
}

Expected<std::uint32_t, std::string> required_u32(const Json& object, std::string_view field) {
  auto it = object.find(field);
  if (it == object.end()) return Unexpected(missing_field(field));
  if (it->is_number_unsigned() && it->get<std::uint64_t>() <= UINT32_MAX) return it->get<std::uint32_t>();
  // nlohmann's is_number_integer holds for unsigned values as well. 5000000000 thus fails the
  // range checks here and above and ends, as -1 does, in the "invalid value" error rather than the
  // "invalid type" one.
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0 && it->get<std::int64_t>() <= UINT32_MAX)
    return static_cast<std::uint32_t>(it->get<std::int64_t>());
  if (it->is_number_integer() || it->is_number_unsigned())
    return Unexpected("invalid value: " + describe(*it) + ", expected u32");
  return Unexpected(invalid_type(*it, "u32"));
}

Expected<std::uint64_t, std::string> required_u64(const Json& object, std::string_view field) {
  auto it = object.find(field);
  if (it == object.end()) return Unexpected(missing_field(field));
  if (it->is_number_unsigned()) return it->get<std::uint64_t>();
  if (it->is_number_integer()) {
    // "-0" reads as a signed zero.
    if (it->get<std::int64_t>() == 0) return std::uint64_t{0};
    // The parser stores a number without a sign as unsigned, so from parsed text only negative
    // values get this far: -5 gives "invalid value: integer `-5`, expected u64".
    return Unexpected("invalid value: " + describe(*it) + ", expected u64");
  }
  return Unexpected(invalid_type(*it, "u64"));
}

}  // namespace qovra::json_read
