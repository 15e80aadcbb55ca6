#pragma once
// A fresh, empty folder of a test's own under the system's temporary folder,
// on every system the unit tests run on.

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qovra::testing {

inline std::filesystem::path make_temp_dir(std::string_view prefix) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto folder = std::filesystem::temp_directory_path() /
                  (std::string(prefix) + "-" + std::to_string(random()) + std::to_string(random()));
    // create_directory is false when the name is taken: draw again.
    if (std::filesystem::create_directory(folder)) return folder;
  }
  throw std::runtime_error("no free temporary folder name");
}

}  // namespace qovra::testing
