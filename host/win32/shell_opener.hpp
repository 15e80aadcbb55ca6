#pragma once
// Opening addresses with the Windows shell, and starting a named program
// with one argument without any shell. Any thread; each call runs in its
// own single-threaded COM apartment, as the shell asks of its callers.

#include "host/shell_opener.hpp"

namespace qovra::win32 {

class Win32ShellOpener final : public ShellOpener {
 public:
  Result<void> open(const std::string& path, const std::optional<std::string>& program) override;
};

// `argument` quoted for a command line so that the C run-time's parser
// gives it back as one argument, whatever quotes and backslashes it holds.
std::wstring quote_argument(const std::wstring& argument);

}  // namespace qovra::win32
