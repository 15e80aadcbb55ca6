/*
 * Stands in for the WebView2 loader and its environment object: the exported functions check the
 * call, then answer through completion handlers run from the calling thread's UI queue. Creating
 * an environment merges the program's options with environment variables, builds and starts a
 * backend, and hands out an Environment that shares it. That Environment then creates controllers
 * on the same queue and backend. Bad arguments and a wrong thread or apartment fail in the return
 * value, while later failures reach the handler as an HRESULT with a null object.
 */
#include "environment.hpp"

#include <cwchar>
#include <vector>

#include "args.hpp"
#include "controller.hpp"
#include "handlers.hpp"
#include "recorder.hpp"
#include "text.hpp"

namespace qovra::wv2 {

// Counts up from 1 for the whole process, so 0 is not handed out as a token, and the atomic keeps
// tokens distinct across threads.
INT64 next_token() noexcept {
  static std::atomic<INT64> last{0};
  return ++last;
}

HRESULT STDMETHODCALLTYPE Environment::CreateCoreWebView2Controller(
    HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) noexcept {
  try {
    record_call("CreateCoreWebView2Controller", {{"parent", reinterpret_cast<uintptr_t>(parent)}});
    if (!handler) return E_POINTER;
    if (!queue_.on_owner_thread()) return RPC_E_WRONG_THREAD;
    // Both references travel with the posted work, so the handler and this environment survive
    // until the completion has run.
    ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> done(handler);
    ComPtr<Environment> self(this);
    queue_.post([self, done, parent] {
      // Checked when the queue runs, not at the call, so a window destroyed in between is caught
      // as well. The caller has already received S_OK and learns of it through the handler.
      if (!IsWindow(parent)) {
        done->Invoke(HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE), nullptr);
        return;
      }
      auto controller = make<Controller>(self->queue_, self->backend_, parent);
      self->backend_->start_view(controller->view(), [self, done, controller](HRESULT hr) {
        // Posting once more keeps the completion out of the backend's own call, even if start_view
        // answers before it returns. The lambdas hold the controller until then; a handler that
        // wants to keep it must add its own reference.
        self->queue_.post([done, controller, hr] {
          record_event("ControllerCreated", {{"hr", static_cast<long>(hr)}});
          done->Invoke(hr, SUCCEEDED(hr) ? controller.get() : nullptr);
        });
      });
    });
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

// A null reason or header text counts as empty. copy_to gives the caller its own reference before
// the temporary one is released.
HRESULT STDMETHODCALLTYPE Environment::CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                                                 LPCWSTR headers,
                                                                 ICoreWebView2WebResourceResponse** out) noexcept {
  try {
    if (!out) return E_POINTER;
    return make_response(content, status, reason ? reason : L"", headers ? headers : L"").copy_to(out);
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT STDMETHODCALLTYPE Environment::get_BrowserVersionString(LPWSTR* out) noexcept {
  return co_string(browser_version(), out);
}

// The handler is not kept, so no such event is raised; the caller still gets a unique token.
HRESULT STDMETHODCALLTYPE Environment::add_NewBrowserVersionAvailable(ICoreWebView2NewBrowserVersionAvailableEventHandler*,
                                                                      EventRegistrationToken* token) noexcept {
  if (!token) return E_POINTER;
  token->value = next_token();
  return S_OK;
}

namespace {

// Reads one string property through a pointer to its getter. The getter allocates the text with
// the COM allocator, so it is copied and then freed here; freeing null after a failed getter is
// allowed. Null options give an empty string.
std::wstring option(ICoreWebView2EnvironmentOptions* options, HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*get)(LPWSTR*)) {
  if (!options) return {};
  LPWSTR value = nullptr;
  std::wstring out;
  if (SUCCEEDED((options->*get)(&value)) && value) out = value;
  CoTaskMemFree(value);
  return out;
}

// Accepts a single-threaded apartment. A thread without COM and one in the multithreaded apartment
// get different errors, so the caller can tell them apart.
HRESULT check_apartment() {
  APTTYPE type;
  APTTYPEQUALIFIER qualifier;
  const HRESULT hr = CoGetApartmentType(&type, &qualifier);
  if (hr == CO_E_NOTINITIALIZED) return CO_E_NOTINITIALIZED;
  if (SUCCEEDED(hr) && type == APTTYPE_MTA) return RPC_E_CHANGED_MODE;
  return S_OK;
}

// Splits a version into numbers and stops at the first character after a number that is not a dot:
// "120.0.2210.55 beta" gives 120, 0, 2210, 55. wcstol moves v past the digits it has read, which
// drives the loop.
std::vector<int> version_parts(const wchar_t* v) {
  std::vector<int> parts;
  while (v && *v && *v != L' ') {
    parts.push_back(static_cast<int>(std::wcstol(v, const_cast<wchar_t**>(&v), 10)));
    if (*v == L'.') ++v;
    else break;
  }
  return parts;
}

}  // namespace

}  // namespace qovra::wv2

using namespace qovra::wv2;

// Order matters here: the call is logged before any check can refuse it, and the runtime test
// comes before the handler test. S_OK means just that the work was queued; the outcome comes
// through the handler.
STDAPI CreateCoreWebView2EnvironmentWithOptions(PCWSTR browser_folder, PCWSTR user_data_folder,
                                                ICoreWebView2EnvironmentOptions* options,
                                                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  try {
    EnvironmentSetup setup;
    setup.browser_folder = browser_folder ? browser_folder : L"";
    setup.user_data_folder = user_data_folder ? user_data_folder : L"";
    setup.language = option(options, &ICoreWebView2EnvironmentOptions::get_Language);
    setup.arguments = option(options, &ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments);
    setup.target_version = option(options, &ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion);
    BOOL sso = FALSE;
    if (options) options->get_AllowSingleSignOnUsingOSPrimaryAccount(&sso);
    // The loader's own overrides: the folders replace, the arguments append.
    EnvironmentSetup effective = setup;
    if (auto v = environment_variable(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"); !v.empty()) effective.browser_folder = v;
    if (auto v = environment_variable(L"WEBVIEW2_USER_DATA_FOLDER"); !v.empty()) effective.user_data_folder = v;
    if (auto v = environment_variable(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"); !v.empty())
      effective.arguments = effective.arguments.empty() ? v : effective.arguments + L" " + v;
    // The folder entries test the raw pointers because setup has already turned null into an empty
    // string; the log keeps the two apart as null and "".
    record_call("CreateCoreWebView2EnvironmentWithOptions",
                {{"browserExecutableFolder", browser_folder ? nlohmann::json(utf8(browser_folder)) : nlohmann::json()},
                 {"userDataFolder", user_data_folder ? nlohmann::json(utf8(user_data_folder)) : nlohmann::json()},
                 {"options", options ? nlohmann::json{{"language", utf8(setup.language)},
                                                      {"additionalBrowserArguments", utf8(setup.arguments)},
                                                      {"targetCompatibleBrowserVersion", utf8(setup.target_version)},
                                                      {"allowSingleSignOnUsingOSPrimaryAccount", sso != FALSE}}
                                     : nlohmann::json()},
                 {"effective", {{"browserExecutableFolder", utf8(effective.browser_folder)},
                                {"userDataFolder", utf8(effective.user_data_folder)},
                                {"additionalBrowserArguments", utf8(effective.arguments)}}}});
    if (environment_flag(L"QOVRA_WV2_STUB_NO_RUNTIME")) {
      OutputDebugStringA("WebView2: Failed to find an installed WebView2 runtime or non-stable Microsoft Edge installation.\n");
      return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    if (!handler) return E_POINTER;
    if (const HRESULT hr = check_apartment(); FAILED(hr)) return hr;
    // Completions are delivered through this thread's queue, so without one that has a window the
    // call fails at once.
    UiQueue* queue = UiQueue::for_this_thread();
    if (!queue || !queue->window()) return E_FAIL;
    // A refusal the runtime gives through the completion, such as a profile
    // in use by a browser with other options.
    const auto refusal = static_cast<HRESULT>(
        std::wcstoul(environment_variable(L"QOVRA_WV2_STUB_ENVIRONMENT_FAILS").c_str(), nullptr, 16));
    ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> done(handler);
    // queue is captured as a plain pointer and must outlive the posted work, while done and
    // effective are held by the lambda itself.
    queue->post([queue, done, effective, refusal] {
      if (FAILED(refusal)) {
        record_event("EnvironmentCreated", {{"hr", static_cast<long>(refusal)}});
        done->Invoke(refusal, nullptr);
        return;
      }
      HRESULT error = S_OK;
      auto backend = make_backend(effective, *queue, &error);
      if (!backend) {
        record_event("EnvironmentCreated", {{"hr", static_cast<long>(error)}});
        // If no backend came back but error still reads as success, E_FAIL is sent, so the handler
        // never sees S_OK with a null environment here.
        done->Invoke(FAILED(error) ? error : E_FAIL, nullptr);
        return;
      }
      // The callback holds the backend, which keeps it alive while it starts. Its result is
      // posted, so the handler runs from the queue and not inside the backend's call.
      backend->start([queue, done, backend](HRESULT hr) {
        queue->post([queue, done, backend, hr] {
          record_event("EnvironmentCreated", {{"hr", static_cast<long>(hr)}});
          if (FAILED(hr)) {
            done->Invoke(hr, nullptr);
            return;
          }
          // The local reference ends with this lambda, so the handler must add its own to keep the
          // environment.
          auto environment = make<Environment>(*queue, backend);
          done->Invoke(S_OK, environment.get());
        });
      });
    });
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

STDAPI CreateCoreWebView2Environment(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  return CreateCoreWebView2EnvironmentWithOptions(nullptr, nullptr, nullptr, handler);
}

// The folder argument is ignored. version is set to null first, so a caller that gets the
// missing-runtime error does not read a stale pointer.
STDAPI GetAvailableCoreWebView2BrowserVersionString(PCWSTR, LPWSTR* version) {
  if (!version) return E_POINTER;
  *version = nullptr;
  if (environment_flag(L"QOVRA_WV2_STUB_NO_RUNTIME")) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  return co_string(browser_version(), version);
}

STDAPI CompareBrowserVersions(PCWSTR a, PCWSTR b, int* result) {
  if (!a || !b || !result) return E_INVALIDARG;
  try {
    // Vectors compare number by number, so 99.0 ranks below 100.0, which a text comparison would
    // reverse. If one version is a prefix of the other, the shorter ranks lower: 120.0 against
    // 120.0.1 gives -1. Text after a space has no effect.
    const auto x = version_parts(a), y = version_parts(b);
    *result = x < y ? -1 : (y < x ? 1 : 0);
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}
