/*
 * Looks a command up by name in a fixed table and runs its function on the caller's thread,
 * handing the Result back unchanged. Each command checks its own arguments.
 */
#include "bridge/app_commands.hpp"

#include <array>
#include <string>

#include "bridge/json_read.hpp"

namespace qovra {

namespace {

struct AppCommand {
  std::string_view name;
  Result<Json> (*run)(const Json& args);
};

Result<Json> greet(const Json& args) {
  constexpr std::string_view kArgsError = "invalid args `name` for command `greet`";
  constexpr std::string_view kHello = "Hello, ";
  constexpr std::string_view kFrom = "! You've been greeted from C++!";
  // The outer text is the same for a missing and a mistyped name; the cause tells them apart.
  if (!args.contains("name"))
    return fail(std::string(kArgsError), Error("command greet missing required key name"));
  const Json& name = *args.find("name");
  if (!name.is_string())
    return fail(std::string(kArgsError), Error(json_read::invalid_type(name, "a string")));
  // Built in place: a name may be megabytes long.
  const auto& text = name.get_ref<const std::string&>();
  std::string greeting;
  // Reserving the full length spares the appends any reallocation: "Ann" needs 7 + 3 + 31 = 41
  // bytes.
  greeting.reserve(kHello.size() + text.size() + kFrom.size());
  greeting += kHello;
  greeting += text;
  greeting += kFrom;
  return Json(std::move(greeting));
}

constexpr std::array<AppCommand, 1> kAppCommands = {{
    {"greet", greet},
}};

}  // namespace

Result<Json> run_app_command(std::string_view cmd, const Json& args) {
  for (const auto& command : kAppCommands)
    if (command.name == cmd) return command.run(args);
  return fail("command " + std::string(cmd) + " not found");
}

}  // namespace qovra
