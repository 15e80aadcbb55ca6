#pragma once
// Where Microsoft offers the WebView2 Runtime to the people who use it, and
// opening that page for them when the runtime is missing.

#include <string>

namespace qovra::win32 {

// Microsoft's download of the runtime for users (not its developer pages),
// from the build's one record of it (cmake/AppFacts.cmake).
std::wstring runtime_download_page();

// Opens the page in the user's browser and returns once the shell has
// handed it on, so the program may end at once; false when it could not.
// UI thread.
bool open_runtime_download_page() noexcept;

}  // namespace qovra::win32
