#pragma once
// The scripts injected into every document of a window, after the platform
// channel script, in order: post-message definer, metadata, initialization.

#include <array>
#include <string>
#include <vector>

#include "bridge/page_names.hpp"
#include "src/config/app_config.hpp"

namespace qovra {

std::array<std::string, 3> build_page_scripts(const AppConfig& config, const PageNames& names,
                                              const std::string& label,
                                              const std::vector<std::string>& known_labels);

}  // namespace qovra
