#pragma once

#include "bridge/module.hpp"

namespace qovra {

// The built-in modules, in the order the reader lists them.
ModuleTable builtin_modules();

}  // namespace qovra
