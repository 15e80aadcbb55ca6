#pragma once
// Semantic Versioning 2.0.0 versions.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace qovra {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers
  std::vector<std::string> build;        // dot-separated identifiers

  // Strict SemVer 2.0.0 grammar; no leading "v", no surrounding blanks.
  static Result<SemVer> parse(std::string_view text);
  // major.minor.patch, then "-" pre-release and "+" build when present.
  std::string to_string() const;

  friend bool operator==(const SemVer&, const SemVer&) = default;
};

}  // namespace qovra
