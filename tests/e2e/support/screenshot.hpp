#pragma once
// A picture of the whole test screen, for a person to look at.

#include <filesystem>

namespace qovra::e2e {

// Saves the screen as a PNG file; failures are reported to the test.
void save_screenshot(const std::filesystem::path& file);

}  // namespace qovra::e2e
