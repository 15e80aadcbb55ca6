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
  if (!args.contains("name"))
    return fail(std::string(kArgsError), Error("command greet missing required key name"));
  auto name = json_read::required_string(args, "name");
  if (!name) return fail(std::string(kArgsError), Error(std::move(name).error()));
  return Json("Hello, " + *name + "! You've been greeted from C++!");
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
