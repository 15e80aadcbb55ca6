// Semantic versions: the grammar is strict, so a version that reads writes
// back exactly as it was given.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "script_shape.hpp"
#include "src/config/semver.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qovra;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto version = SemVer::parse(text);
  if (!version) {
    if (version.error().describe().empty()) fuzz::fault("empty error", text);
    return 0;
  }
  if (version->to_string() != text) fuzz::fault("version does not write back as given", text);
  return 0;
}
