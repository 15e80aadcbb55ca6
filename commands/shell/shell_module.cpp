#include "commands/shell/shell_module.hpp"

#include <array>
#include <optional>
#include <string>

#include "bridge/refusal.hpp"
#include "commands/command_object.hpp"
#include "commands/shell/program_names.hpp"

namespace qovra {

namespace {

struct ShellCommand {
  std::string_view name;
  bool refused;
};

// Running programs and talking to them is never allowed; only `open` is.
constexpr std::array<ShellCommand, 4> kShellCommands = {{
    {"execute", true},
    {"stdinWrite", true},
    {"killChild", true},
    {"open", false},
}};

constexpr std::string_view kRunCapability = "shell > execute or shell > sidecar";

constexpr std::string_view kUnknownProgram = "unknown program name: ";
constexpr std::string_view kShellError = "shell error";
constexpr std::string_view kOpenFailed = "failed to open";
constexpr std::string_view kPatternMismatch =
    "Scoped command argument at position 0 was found, but failed regex validation ";
constexpr std::string_view kIoError = "Scoped shell IO error";
constexpr std::string_view kNulInPath = "path contains NUL byte(s)";

Unexpected<Error> open_failure(Error scope_error) {
  return fail(std::string(kShellError), Error(std::string(kOpenFailed), std::move(scope_error)));
}

Error io_error(Error cause) { return Error(std::string(kIoError), std::move(cause)); }

// Worker thread. The program name is checked first, so a bad `with` is
// reported even for a path the pattern would refuse.
Result<Json> open_path(const CallContext& call, const std::string& path,
                       const std::optional<std::string>& with) {
  std::optional<std::string> program;
  if (with) {
    auto name = commands::program_for(*with);
    if (!name) return fail(std::string(kUnknownProgram) + *with);
    program = std::string(*name);
  }
  if (const auto& pattern = call.services.config.open_pattern; pattern && !pattern->matches(path))
    return open_failure(Error(std::string(kPatternMismatch) + pattern->source()));
  if (path.find('\0') != std::string::npos) return open_failure(io_error(Error(std::string(kNulInPath))));
  if (auto opened = call.services.opener.open(path, program); !opened)
    return open_failure(io_error(std::move(opened).error()));
  return Json(nullptr);
}

ReadResult read_open(const Json& message) {
  auto path = json_read::required_string(message, "path");
  if (!path) return Unexpected(std::move(path).error());
  auto with = json_read::optional_string(message, "with");
  if (!with) return Unexpected(std::move(with).error());
  return ModuleTask([path = std::move(*path), with = std::move(*with)](const CallContext& call) {
    return open_path(call, path, with);
  });
}

}  // namespace

ReadResult read_shell_command(const Json& message) {
  auto name = commands::read_tag(message, "cmd", "a command object");
  if (!name) return Unexpected(std::move(name).error());
  auto command = commands::find_command(*name, kShellCommands);
  if (!command) return Unexpected(std::move(command).error());
  if ((*command)->refused) return Unexpected(allowlist_refusal(kRunCapability));
  return read_open(message);
}

}  // namespace qovra
