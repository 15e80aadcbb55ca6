#pragma once
// The seam to the desktop for opening addresses. Implemented by the platform
// layer; called from worker threads.

#include <optional>
#include <string>

#include "base/error.hpp"

namespace qovra {

class ShellOpener {
 public:
  virtual ~ShellOpener() = default;

  // Any thread. Opens `path` with the user's default handler, or starts
  // `program` (looked up in PATH, never through a shell) with `path` as its
  // single argument. Success means the request was accepted. On failure the
  // error text is the system's description, " (os error ", the errno, ")".
  virtual Result<void> open(const std::string& path, const std::optional<std::string>& program) = 0;
};

}  // namespace qovra
