#pragma once
// The two names of the page event plumbing, drawn once per run and shared by
// every window and document.

#include <string>

namespace qovra {

struct PageNames {
  std::string emit_function;     // random version-4 UUID, lowercase, hyphenated
  std::string listeners_object;  // likewise

  // Draws both names from a cryptographically seeded generator.
  static PageNames generate();
};

}  // namespace qovra
