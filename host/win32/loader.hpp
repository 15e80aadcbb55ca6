#pragma once
// The WebView2 loader, WebView2Loader.dll from the program's own folder,
// loaded at run time. It stays loaded for the life of the process: the
// objects it hands out may live in it.

#include <filesystem>

#include "base/error.hpp"
#include "host/win32/sdk/webview2.hpp"

namespace qovra::win32::webview {

using CreateEnvironmentFunction = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, PCWSTR data_folder,
                                                           ICoreWebView2EnvironmentOptions* options,
                                                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

struct Loader {
  CreateEnvironmentFunction create_environment = nullptr;
};

inline constexpr wchar_t kLoaderName[] = L"WebView2Loader.dll";

// The folder the running program's file is in.
std::filesystem::path program_folder();

// Loads `folder`\WebView2Loader.dll. A missing loader is a missing runtime:
// the error's HRESULT is then `missing_runtime`.
struct LoaderFailure {
  HRESULT result;
  Error error;
};
Expected<Loader, LoaderFailure> load_loader(const std::filesystem::path& folder);

// What the loader answers when it finds no installed runtime.
inline constexpr HRESULT kNoRuntime = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

}  // namespace qovra::win32::webview
