#include "src/config/app_config.hpp"
