#pragma once
// Opening addresses on this desktop: the default handler through GIO, or a
// named program started with the address as its one argument. Never a shell.

#include "host/shell_opener.hpp"

namespace qovra::gtk {

class GioShellOpener final : public ShellOpener {
 public:
  Result<void> open(const std::string& path, const std::optional<std::string>& program) override;
};

}  // namespace qovra::gtk
