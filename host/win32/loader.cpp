/*
 * Finds the folder of the running executable and loads the WebView2 loader from a given folder,
 * resolving the one export that creates an environment. Both ways of failing carry kNoRuntime as
 * their result, while the system's own code goes into the error's text.
 */
#include "host/win32/loader.hpp"

#include <vector>

#include "host/win32/com/hresult.hpp"
#include "host/win32/com/utf16.hpp"

namespace qovra::win32::webview {

std::filesystem::path program_folder() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    // A return equal to the buffer's size means truncation. A 300-character path fills the first
    // 260 characters, so the buffer doubles to 520 and the next call returns 300.
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), length)).parent_path();
    buffer.resize(buffer.size() * 2);  // truncated: long paths are allowed
  }
}

Expected<Loader, LoaderFailure> load_loader(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / kLoaderName;
  // Only this file: never a loader found elsewhere on the search path.
  HMODULE module = LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    const HRESULT result = HRESULT_FROM_WIN32(GetLastError());
    return Unexpected(LoaderFailure{
        kNoRuntime, Error("the WebView2 loader cannot be loaded from " + utf16_to_utf8(file.native()),
                          hresult_error("no WebView2 runtime can be found", result))});
  }
  auto function = reinterpret_cast<CreateEnvironmentFunction>(
      reinterpret_cast<void*>(GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions")));
  if (function == nullptr) {
    const HRESULT result = HRESULT_FROM_WIN32(GetLastError());
    // The last error is read before this call, which may overwrite it.
    FreeLibrary(module);
    return Unexpected(LoaderFailure{
        kNoRuntime, hresult_error(utf16_to_utf8(file.native()) + " is not the WebView2 loader", result)});
  }
  // The module handle is dropped without FreeLibrary, since the pointer is valid only while the
  // module stays loaded.
  return Loader{function};
}

}  // namespace qovra::win32::webview
