#pragma once
// What a drag from outside the page becomes.

#include <filesystem>
#include <vector>

namespace qovra {

struct FileDropNotice {
  enum class Kind { Hovered, Dropped, Cancelled };
  Kind kind;
  std::vector<std::filesystem::path> paths;  // absolute, in the drag source's order; empty for Cancelled
};

}  // namespace qovra
