#pragma once
// The start-up failure told in a task dialog: a program of the graphical
// subsystem has no console, so standard error alone reaches nobody.

#include "host/startup_failure.hpp"

namespace qovra::win32 {

// The dialog's title; a test finds the box (class "#32770") by it.
inline constexpr wchar_t kStartupFailureTitle[] = L"QovraChat";
// The missing runtime's button that opens Microsoft's download page.
inline constexpr int kDownloadButton = 100;

// Shows what failed and what the user can do, in the user's language, owned
// by no window (the failed window is gone), and returns once the user has
// closed it; with the runtime missing, its default button opens Microsoft's
// download page. UI thread.
void show_startup_failure(StartupProblem problem, const Error& error) noexcept;

}  // namespace qovra::win32
