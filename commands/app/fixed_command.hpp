#pragma once
// Commands that take no arguments: each either runs or is refused while
// reading. The App and Notification modules are tables of these.

#include <array>
#include <cstddef>
#include <string_view>

#include "base/json.hpp"

#include "bridge/module.hpp"
#include "bridge/refusal.hpp"
#include "commands/command_object.hpp"

namespace qovra::commands {

struct FixedCommand {
  std::string_view name;
  Result<Json> (*run)(const CallContext& call);  // null: refused
  std::string_view refused_capability;           // read only when refused
};

// Reads `cmd` and finds it in `table`; fields the command does not name are
// ignored, and a refused command's object is not examined further.
template <std::size_t N>
ReadResult read_fixed_command(const Json& message, const std::array<FixedCommand, N>& table) {
  auto name = read_tag(message, "cmd", "a command object");
  if (!name) return Unexpected(std::move(name).error());
  auto entry = find_command(*name, table);
  if (!entry) return Unexpected(std::move(entry).error());
  if ((*entry)->run == nullptr) return Unexpected(allowlist_refusal((*entry)->refused_capability));
  return ModuleTask((*entry)->run);
}

}  // namespace qovra::commands
