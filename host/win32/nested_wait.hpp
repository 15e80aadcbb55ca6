#pragma once
// Waiting for the runtime on the UI thread: the thread's messages keep being
// translated and dispatched, so the shown window paints and the runtime's
// own messages (its completions among them) flow.

#include <functional>
#include <string>

#include "base/error.hpp"

namespace qovra::win32::webview {

// Returns once `done()` holds. A quit message ends the wait with a failure
// ("cancelled") and is posted again for the loop outside.
Result<void> wait_until(const std::function<bool()>& done, const std::string& what);

}  // namespace qovra::win32::webview
