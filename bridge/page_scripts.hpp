#pragma once
// The scripts injected into every document of a window, after the platform
// channel script, in order: post-message definer, metadata, initialization.

#include <array>
#include <string>
#include <vector>

#include "bridge/page_names.hpp"
#include "src/config/app_config.hpp"

namespace qovra {

// The operating system name the core script is rendered with; it selects
// the form of convertFileSrc addresses.
#if defined(_WIN32)
inline constexpr std::string_view kPageOsName = "windows";
#elif defined(__APPLE__)
inline constexpr std::string_view kPageOsName = "macos";
#else
inline constexpr std::string_view kPageOsName = "linux";
#endif

// Any thread. `label` is the window's own label, `known_labels` those of the
// windows that exist when it is created; the texts stay fixed for the
// window's lifetime.
std::array<std::string, 3> build_page_scripts(const AppConfig& config, const PageNames& names,
                                              const std::string& label,
                                              const std::vector<std::string>& known_labels);

// The core fragment of the initialization script on its own (invoke,
// callbacks and shims), for running it in a page without the rest.
std::string core_script(const AppConfig& config);

}  // namespace qovra
