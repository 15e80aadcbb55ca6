#include "host/win32/profile.hpp"

#include <memory>

#include "host/win32/com/handler.hpp"
#include "host/win32/com/hresult.hpp"
#include "host/win32/nested_wait.hpp"
#include "host/win32/profile_options.hpp"

namespace qovra::win32::webview {

namespace {

// Shared between the waiting caller and the completion, which may arrive
// after a cancelled wait has returned.
template <class T>
struct Completion {
  bool done = false;
  HRESULT result = E_PENDING;
  ComPtr<T> value;
};

}  // namespace

Expected<ComPtr<ICoreWebView2Environment>, EnvironmentFailure> create_environment(
    const Loader& loader, const std::optional<std::filesystem::path>& data_folder,
    ICoreWebView2EnvironmentOptions* options, HWND window) {
  constexpr const char* kWhat = "the WebView2 environment cannot be created";
  auto completion = std::make_shared<Completion<ICoreWebView2Environment>>();
  auto handler = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [completion](HRESULT result, ICoreWebView2Environment* environment) {
        completion->done = true;
        completion->result = result;
        completion->value = environment;
        return S_OK;
      });
  const std::wstring folder = data_folder ? data_folder->native() : std::wstring();
  const HRESULT called =
      loader.create_environment(nullptr, data_folder ? folder.c_str() : nullptr, options, handler.Get());
  if (FAILED(called)) return Unexpected(EnvironmentFailure{called, hresult_error(kWhat, called)});
  if (auto waited = wait_until([&] { return completion->done || !IsWindow(window); }, "the WebView2 environment");
      !waited)
    return Unexpected(EnvironmentFailure{E_ABORT, std::move(waited).error()});
  if (!completion->done) return Unexpected(EnvironmentFailure{E_ABORT, Error(kWindowClosedText)});
  if (FAILED(completion->result))
    return Unexpected(EnvironmentFailure{completion->result, hresult_error(kWhat, completion->result)});
  if (!completion->value) return Unexpected(EnvironmentFailure{E_POINTER, hresult_error(kWhat, E_POINTER)});
  return std::move(completion->value);
}

StartupProblem environment_problem(HRESULT result) noexcept {
  // The loader's documented answers.
  switch (result) {
    case kNoRuntime:
      return StartupProblem::RuntimeMissing;
    case HRESULT_FROM_WIN32(ERROR_INVALID_STATE):
      return StartupProblem::ProfileInUse;
    case E_ACCESSDENIED:
    case HRESULT_FROM_WIN32(ERROR_FILE_EXISTS):
    case HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND):
      return StartupProblem::DataFolder;
    default:
      return StartupProblem::WebViewRefused;
  }
}

Result<ComPtr<ICoreWebView2Controller>> create_controller(ICoreWebView2Environment* environment, HWND window) {
  constexpr const char* kWhat = "the WebView2 controller cannot be created";
  auto completion = std::make_shared<Completion<ICoreWebView2Controller>>();
  auto handler = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      [completion](HRESULT result, ICoreWebView2Controller* controller) {
        completion->done = true;
        completion->result = result;
        completion->value = controller;
        return S_OK;
      });
  const HRESULT called = environment->CreateCoreWebView2Controller(window, handler.Get());
  if (FAILED(called)) return fail_hresult(kWhat, called);
  if (!IsWindow(window)) return fail(kWindowClosedText);
  if (auto waited = wait_until([&] { return completion->done || !IsWindow(window); }, "the WebView2 controller");
      !waited)
    return Unexpected(std::move(waited).error());
  if (!completion->done) return fail(kWindowClosedText);
  if (FAILED(completion->result)) return fail_hresult(kWhat, completion->result);
  if (!completion->value) return fail_hresult(kWhat, E_POINTER);
  return std::move(completion->value);
}

Result<ComPtr<ICoreWebView2Environment>> make_profile(HWND window, const WindowDescription& description,
                                                      StartupProblem& problem) {
  auto loader = load_loader(program_folder());
  if (!loader) {
    problem = StartupProblem::RuntimeMissing;
    return Unexpected(std::move(loader).error().error);
  }
  auto options = make_environment_options();
  const std::wstring language = user_interface_language();
  if (const HRESULT put = options->put_Language(language.c_str()); FAILED(put))
    return fail_hresult("the web view's language cannot be set", put);
  options->put_AdditionalBrowserArguments(browser_arguments(description.settings.additional_browser_args).c_str());

  auto environment = create_environment(*loader, description.data_folder, options.Get(), window);
  if (!environment) {
    problem = environment_problem(environment.error().result);
    return Unexpected(std::move(environment).error().error);
  }
  return std::move(*environment);
}

}  // namespace qovra::win32::webview
