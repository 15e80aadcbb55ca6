#include "commands/shell/program_names.hpp"

#include <array>
#include <string>

#include "commands/shell/unicode_lower.hpp"

namespace qovra::commands {

namespace {

struct ProgramName {
  std::string_view with;  // lower case
  std::string_view program;
};

// "google-chrome" itself is not an accepted value, only what it is given for.
constexpr std::array<ProgramName, 12> kProgramNames = {{
    {"open", "open"},
    {"start", "start"},
    {"xdg-open", "xdg-open"},
    {"gio", "gio"},
    {"gnome-open", "gnome-open"},
    {"kde-open", "kde-open"},
    {"wslview", "wslview"},
    {"firefox", "firefox"},
    {"chrome", "google-chrome"},
    {"google chrome", "google-chrome"},
    {"chromium", "chromium"},
    {"safari", "safari"},
}};

}  // namespace

std::optional<std::string_view> program_for(std::string_view with) {
  std::string lowered = to_lower_unicode(with);
  for (const auto& entry : kProgramNames)
    if (entry.with == lowered) return entry.program;
  return std::nullopt;
}

}  // namespace qovra::commands
