#pragma once
// The JSON reader's own messages, worded one way for every reader of the
// bridge, and small field readers built on them.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/json.hpp"

#include "base/expected.hpp"

namespace qovra::json_read {

// "missing field `<field>`"
std::string missing_field(std::string_view field);
// "duplicate field `<field>`"
std::string duplicate_field(std::string_view field);
// "unknown variant `<name>`, expected one of `a`, `b`, ..." ("expected `a`"
// for one name). The unknown name is always the first back-quoted word.
std::string unknown_variant(std::string_view name, std::span<const std::string_view> expected);
// "invalid type: <what value is>, expected <expected>", e.g.
// "invalid type: integer `5`, expected a string".
std::string invalid_type(const Json& value, std::string_view expected);

// The first back-quoted word of an "unknown variant" text, or none when the
// text is not one.
std::optional<std::string> unknown_variant_name(std::string_view text);

// Field readers over an object. Each error is the message above.
Expected<std::string, std::string> required_string(const Json& object, std::string_view field);
// Absent or null: none.
Expected<std::optional<std::string>, std::string> optional_string(const Json& object,
                                                                  std::string_view field);
Expected<std::uint32_t, std::string> required_u32(const Json& object, std::string_view field);
Expected<std::uint64_t, std::string> required_u64(const Json& object, std::string_view field);

}  // namespace qovra::json_read
