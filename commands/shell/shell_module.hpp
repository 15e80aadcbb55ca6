#pragma once
// The Shell module: opening web, mail and phone addresses; nothing else.

#include "base/json.hpp"

#include "bridge/module.hpp"

namespace qovra {

ReadResult read_shell_command(const Json& message);

}  // namespace qovra
