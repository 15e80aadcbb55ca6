#pragma once
// The two asynchronous creation steps, environment and controller, each
// waited for in a nested message loop.

#include <filesystem>
#include <optional>

#include "base/error.hpp"
#include "host/startup_failure.hpp"
#include "host/win32/com/com_ptr.hpp"
#include "host/win32/sdk/webview2.hpp"
#include "host/platform.hpp"
#include "host/win32/loader.hpp"

namespace qovra::win32::webview {

struct EnvironmentFailure {
  HRESULT result;
  Error error;
};

// The runtime may refuse at once, with the call's own result, or later,
// through the completion: both are failures, and a refusal at once never
// enters the wait.
Expected<ComPtr<ICoreWebView2Environment>, EnvironmentFailure> create_environment(
    const Loader& loader, const std::optional<std::filesystem::path>& data_folder,
    ICoreWebView2EnvironmentOptions* options, HWND window);

// What a refused environment means to the user: no runtime, the profile in
// use by a copy started with other options, a profile folder that cannot be
// made, or a runtime that would not start.
StartupProblem environment_problem(HRESULT result) noexcept;

Result<ComPtr<ICoreWebView2Controller>> create_controller(ICoreWebView2Environment* environment, HWND window);

// The environment of one window: WebView2Loader.dll from beside the
// program, the options (the user's language, browser arguments) and the
// description's data folder as the profile. On failure `problem` says what
// it means to the user (no runtime, a profile in use, …).
Result<ComPtr<ICoreWebView2Environment>> make_profile(HWND window, const WindowDescription& description,
                                                      StartupProblem& problem);

// Each wait also ends when `window` is destroyed meanwhile (the user closed
// it while the runtime started): creation then fails with this text.
inline constexpr const char* kWindowClosedText = "the window was closed while its web view was starting";

}  // namespace qovra::win32::webview
