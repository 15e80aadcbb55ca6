#pragma once
// The programs a page may name to open an address with.

#include <optional>
#include <string_view>

namespace qovra::commands {

// The program name `with` stands for, compared after Unicode lower-casing
// (so "Firefox" and "GOOGLE CHROME" are accepted), or none.
std::optional<std::string_view> program_for(std::string_view with);

}  // namespace qovra::commands
