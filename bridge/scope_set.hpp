#pragma once
// Managed state shared by every thread: who may reach the bridge from afar,
// which files the page was handed, and what the shell may open.

#include <filesystem>
#include <mutex>
#include <vector>

#include "src/config/app_config.hpp"

namespace qovra {

// The remote access list, read under its own lock for one whole walk.
class RemoteAccessList {
 public:
  explicit RemoteAccessList(std::vector<RemoteAccessEntry> entries) : entries_(std::move(entries)) {}
  template <class Fn>
  auto with_entries(Fn&& fn) const {
    std::lock_guard lock(mutex_);
    return fn(entries_);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<RemoteAccessEntry> entries_;
};

// Files and folders the page was handed by drops. A folder is allowed
// without its contents.
class FileSystemScope {
 public:
  explicit FileSystemScope(const std::vector<std::string>& allow_list);
  // Allows exactly `path`: a file on its own, a folder without its contents.
  void allow(const std::filesystem::path& path);
  bool is_allowed(const std::filesystem::path& path) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::filesystem::path> allowed_;
};

struct ScopeSet {
  explicit ScopeSet(const AppConfig& config)
      : remote_access(config.security.remote_access), fs(config.fs_allow_list) {}
  RemoteAccessList remote_access;
  FileSystemScope fs;
  // The shell scope is the configuration's open pattern (and its empty
  // program table), read-only, so it is read straight from AppConfig.
};

}  // namespace qovra
