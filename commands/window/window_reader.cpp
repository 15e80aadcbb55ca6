#include <algorithm>
#include <array>
#include <optional>

#include "bridge/refusal.hpp"
#include "commands/command_object.hpp"
#include "commands/window/query_task.hpp"
#include "commands/window/window_module.hpp"

namespace qovra {

namespace {

// The two top-level window commands; creating a window is always refused.
struct WindowCommand {
  std::string_view name;
  bool refused;
};

constexpr std::array<WindowCommand, 2> kWindowCommands = {{
    {"manage", false},
    {"createWebview", true},
}};

constexpr std::string_view kCreateCapability = "window > create";

// The `cmd` object of the manage arguments: {type, payload}. No query takes
// an argument, so `payload` may only be absent or null.
Expected<WindowQuery, std::string> read_query(const Json& object) {
  auto type = commands::read_tag(object, "type", "a window query");
  if (!type) return Unexpected(std::move(type).error());
  auto it = std::find(kWindowQueryNames.begin(), kWindowQueryNames.end(), *type);
  if (it == kWindowQueryNames.end()) return Unexpected(json_read::unknown_variant(*type, kWindowQueryNames));
  auto payload = object.find("payload");
  if (payload != object.end() && !payload->is_null())
    return Unexpected(json_read::invalid_type(*payload, "no payload"));
  return static_cast<WindowQuery>(it - kWindowQueryNames.begin());
}

ReadResult read_manage(const Json& data) {
  if (!data.is_object()) return Unexpected(json_read::invalid_type(data, "the manage arguments"));
  auto query_object = data.find("cmd");
  if (query_object == data.end()) return Unexpected(json_read::missing_field("cmd"));
  auto query = read_query(*query_object);
  if (!query) return Unexpected(std::move(query).error());
  auto label = json_read::optional_string(data, "label");
  if (!label) return Unexpected(std::move(label).error());
  // An empty label means the calling window, like no label at all.
  std::optional<std::string> target = *label && !(*label)->empty() ? *label : std::nullopt;
  return ModuleTask([target = std::move(target), query = *query](const CallContext& call) {
    return commands::run_window_query(call, target, query);
  });
}

}  // namespace

ReadResult read_window_command(const Json& message) {
  auto name = commands::read_tag(message, "cmd", "a window command object");
  if (!name) return Unexpected(std::move(name).error());
  auto command = commands::find_command(*name, kWindowCommands);
  if (!command) return Unexpected(std::move(command).error());
  auto data = message.find("data");
  if (data == message.end()) return Unexpected(json_read::missing_field("data"));
  // The new window's options are never examined.
  if ((*command)->refused) return Unexpected(allowlist_refusal(kCreateCapability));
  return read_manage(*data);
}

}  // namespace qovra
