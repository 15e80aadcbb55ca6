#include "commands/modules.hpp"
