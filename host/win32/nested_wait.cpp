/*
 * Runs a nested message loop until a condition holds. The condition is tested only between
 * messages, so its change must come with one.
 */
#include "host/win32/nested_wait.hpp"

#include <windows.h>

#include "host/win32/com/hresult.hpp"

namespace qovra::win32::webview {

Result<void> wait_until(const std::function<bool()>& done, const std::string& what) {
  MSG message{};
  while (!done()) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    // GetMessageW returns -1 on failure, which a plain truth test would take for a message.
    if (got == -1) return fail_hresult("waiting for " + what + " failed", HRESULT_FROM_WIN32(GetLastError()));
    if (got == 0) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return fail("waiting for " + what + " was cancelled: the program is quitting");
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return {};
}

}  // namespace qovra::win32::webview
