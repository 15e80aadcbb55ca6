#pragma once
// Tells the user, once, that the WebView2 runtime is missing and where
// Microsoft offers it: a program of the graphical subsystem has no console
// for the start-up error.

#include <windows.h>

#include <string>

namespace qovra::win32::webview {

// The message box's caption; a test finds the box (class "#32770") by it.
inline constexpr wchar_t kMissingRuntimeCaption[] = L"QovraChat";
inline constexpr wchar_t kEvergreenDownloadPage[] =
    L"https://developer.microsoft.com/microsoft-edge/webview2/";

// The box's text.
std::wstring missing_runtime_text();

// Shows the box, owned by `window`, and returns when the user closed it.
void tell_runtime_missing(HWND window);

}  // namespace qovra::win32::webview
