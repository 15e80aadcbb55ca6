/*
 * Keeps granted paths in one mutex-guarded list that lookups scan for an equal entry.
 */
#include "bridge/scope_set.hpp"

#include <algorithm>

namespace qovra {

FileSystemScope::FileSystemScope(const std::vector<std::string>& allow_list)
    : allowed_(allow_list.begin(), allow_list.end()) {}

void FileSystemScope::allow(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  // Normalized by text alone, without touching the disk: "/a/./b/../c" is stored as "/a/c".
  allowed_.push_back(path.lexically_normal());
}

bool FileSystemScope::is_allowed(const std::filesystem::path& path) const {
  std::lock_guard lock(mutex_);
  auto normal = path.lexically_normal();
  return std::find(allowed_.begin(), allowed_.end(), normal) != allowed_.end();
}

}  // namespace qovra
