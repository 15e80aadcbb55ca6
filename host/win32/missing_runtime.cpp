#include "host/win32/missing_runtime.hpp"

namespace qovra::win32::webview {

std::wstring missing_runtime_text() {
  return std::wstring(L"QovraChat needs the Microsoft Edge WebView2 Runtime, which is not installed on this "
                      L"computer.\n\nMicrosoft offers the Evergreen Runtime at ") +
         kEvergreenDownloadPage + L"\n\nInstall it, then start QovraChat again.";
}

void tell_runtime_missing(HWND window) {
  MessageBoxW(window, missing_runtime_text().c_str(), kMissingRuntimeCaption,
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace qovra::win32::webview
