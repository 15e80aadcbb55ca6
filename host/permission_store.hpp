#pragma once
// The user's answers to sites' permission requests (microphone, camera,
// location, ...), remembered per origin and per kind in one JSON file of
// the profile, so that a site asks only once, across restarts. Not locked:
// one thread (the UI thread) owns a store.

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/error.hpp"

namespace qovra {

enum class PermissionDecision { Allow, Deny };

class PermissionStore {
 public:
  // A store kept in `file`, empty until load().
  explicit PermissionStore(std::filesystem::path file);

  // Reads the file; a missing file is an empty store. A file that is not a
  // store is moved aside (nothing else of the profile is touched, and the
  // user's old answers stay on disk for a look) and reported in the
  // returned error; the store then starts empty.
  std::optional<Error> load();

  // The remembered answer of `origin` for `kind`, if any.
  std::optional<PermissionDecision> decision(const std::string& origin, const std::string& kind) const;

  // Remembers an answer and writes the whole store atomically: a crash
  // leaves either the old file or the new one. On a write failure the
  // answer still holds for this run and the old file stays as it was.
  Result<void> remember(const std::string& origin, const std::string& kind, PermissionDecision decision);

  const std::filesystem::path& file() const noexcept { return file_; }

 private:
  Result<void> save() const;

  std::filesystem::path file_;
  // The whole document as read: entries this version does not know (newer
  // kinds, other fields) are written back untouched.
  nlohmann::json document_;
};

}  // namespace qovra
