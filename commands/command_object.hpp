#pragma once
// Reading the tag that names a command in a module command object, and
// finding that name in a module's command table.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/json.hpp"

#include "base/expected.hpp"
#include "bridge/json_read.hpp"

namespace qovra::commands {

// The string in `field` of `object`, or the reader's message: the object
// described as `object_kind` when it is not an object, a missing field, or a
// tag that is not a string.
Expected<std::string, std::string> read_tag(const Json& object, std::string_view field,
                                            std::string_view object_kind);

// The entry of `table` whose `name` equals `name` exactly, or the reader's
// "unknown variant" text listing the table's names in table order.
template <class Entry, std::size_t N>
Expected<const Entry*, std::string> find_command(std::string_view name, const std::array<Entry, N>& table) {
  std::array<std::string_view, N> names{};
  for (std::size_t i = 0; i < N; ++i) {
    if (table[i].name == name) return &table[i];
    names[i] = table[i].name;
  }
  return Unexpected(json_read::unknown_variant(name, names));
}

}  // namespace qovra::commands
