/*
 * Wraps lambdas as COM callback objects and keeps the environment, controller and web view a test
 * works with. fn builds a handler around a std::function, and the small helpers below it fix the
 * interface and argument types, so a test writes only the lambda. Options carries the creation
 * settings the same way a real host would. A test makes a Host, checks loaded(), then either calls
 * create() with its own completion or open_view() for the whole chain. Completions need the
 * creating thread's loop, so a test pumps after each call before it looks at the result.
 */
#pragma once
// A small WebView2 host for the fakes' own tests: loads WebView2Loader.dll
// from beside the test program, gives handlers as lambdas, and runs the
// thread's message loop until a condition holds.

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "com.hpp"
#include "text.hpp"

namespace qovra::wv2::test {

// Args must be exactly the parameter types of the interface's Invoke, or the override does not
// compile.
template <class Handler, class... Args>
class Fn final : public Object<Handler> {
 public:
  explicit Fn(std::function<HRESULT(Args...)> f) : f_(std::move(f)) {}
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) noexcept override {
    // Invoke is noexcept, so an exception leaving the lambda would end the process; it becomes a
    // failed HRESULT instead. An empty std::function throws when called and ends up here too.
    try {
      return f_(args...);
    } catch (...) {
      return E_FAIL;
    }
  }

 private:
  std::function<HRESULT(Args...)> f_;
};

// The caller names Handler and Args; only F is deduced from the argument, which is why it comes
// last.
template <class Handler, class... Args, class F>
ComPtr<Handler> fn(F f) {
  return ComPtr<Handler>(new Fn<Handler, Args...>(std::function<HRESULT(Args...)>(std::move(f))));
}

// Tests pass .get() of the returned temporary, which lives only to the end of that statement.
// Whoever is to call the handler later must take its own reference during the call.
inline auto environment_done(std::function<HRESULT(HRESULT, ICoreWebView2Environment*)> f) {
  return fn<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>(f);
}
inline auto controller_done(std::function<HRESULT(HRESULT, ICoreWebView2Controller*)> f) {
  return fn<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>(f);
}
inline auto script_added(std::function<HRESULT(HRESULT, LPCWSTR)> f) {
  return fn<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>(f);
}
inline auto script_run(std::function<HRESULT(HRESULT, LPCWSTR)> f) {
  return fn<ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>(f);
}
inline auto message_handler(std::function<HRESULT(ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*)> f) {
  return fn<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>(f);
}
// The event has no data of its own, so its second argument is a plain IUnknown; the same goes for
// focus changes.
inline auto close_handler(std::function<HRESULT(ICoreWebView2*, IUnknown*)> f) {
  return fn<ICoreWebView2WindowCloseRequestedEventHandler, ICoreWebView2*, IUnknown*>(f);
}
inline auto focus_handler(std::function<HRESULT(ICoreWebView2Controller*, IUnknown*)> f) {
  return fn<ICoreWebView2FocusChangedEventHandler, ICoreWebView2Controller*, IUnknown*>(f);
}
inline auto resource_handler(std::function<HRESULT(ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*)> f) {
  return fn<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*>(f);
}
inline auto source_handler(std::function<HRESULT(ICoreWebView2*, ICoreWebView2SourceChangedEventArgs*)> f) {
  return fn<ICoreWebView2SourceChangedEventHandler, ICoreWebView2*, ICoreWebView2SourceChangedEventArgs*>(f);
}
inline auto process_failed_handler(std::function<HRESULT(ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*)> f) {
  return fn<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>(f);
}
inline auto completed_handler(std::function<HRESULT(ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*)> f) {
  return fn<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*>(f);
}

class Options final : public Object<ICoreWebView2EnvironmentOptions> {
 public:
  Options(std::wstring language, std::wstring arguments) : language_(std::move(language)), arguments_(std::move(arguments)) {}
  // The text goes out through an LPWSTR pointer, which by COM's convention the caller frees with
  // CoTaskMemFree.
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* v) noexcept override { return co_string(arguments_, v); }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR v) noexcept override {
    arguments_ = v;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* v) noexcept override { return co_string(language_, v); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR v) noexcept override {
    language_ = v;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* v) noexcept override {
    // The same version string that the stub's browser_version() returns; change the two together.
    return co_string(L"156.0.4314.42", v);
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* v) noexcept override {
    *v = FALSE;
    return S_OK;
  }

 private:
  std::wstring language_, arguments_;
};

// Both strings are moved into the object, so the caller's buffers need not outlive this call.
inline ComPtr<ICoreWebView2EnvironmentOptions> options(std::wstring language, std::wstring arguments) {
  return ComPtr<ICoreWebView2EnvironmentOptions>(new Options(std::move(language), std::move(arguments)));
}

// Runs this thread's messages until the condition holds or the bound passes.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(20));
// Runs every message already queued on this thread, and what they queue next.
void settle();

// Not copyable: it stands for one window, one log and one set of COM objects, bound to the thread
// that runs its loop.
class Host {
 public:
  Host();
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // False as long as create_ is null; tests assert it before they call create().
  bool loaded() const { return create_ != nullptr; }
  HRESULT create(PCWSTR browser_folder, PCWSTR data_folder, ICoreWebView2EnvironmentOptions* options,
                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
  // Environment, controller and web view, waited for.
  bool open_view(ICoreWebView2EnvironmentOptions* options = nullptr, PCWSTR data_folder = nullptr);
  bool navigate(const std::wstring& uri);
  std::wstring source();

  HWND window();
  // Tests compare this with GetCurrentThreadId() inside handlers to prove that events arrive on
  // the host's thread.
  DWORD thread() const { return thread_; }
  // This and the next two accessors lend a pointer without adding a reference; it is null while
  // the member is empty, and a caller that keeps it must hold its own reference.
  ICoreWebView2Environment* environment() { return environment_.get(); }
  ICoreWebView2Controller* controller() { return controller_.get(); }
  ICoreWebView2* view() { return view_.get(); }
  // Returns a snapshot by value. A test can note its size, act, and wait for the size to grow by
  // the number of lines it expects.
  std::vector<nlohmann::json> log_lines() const;
  const std::string& log_path() const { return log_; }

 private:
  using Create = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
  Create create_ = nullptr;
  // Has no default value, so the constructor has to set it.
  DWORD thread_;
  HWND window_ = nullptr;
  std::string log_;
  // Members are destroyed in reverse order, so the view is released first, then the controller,
  // then the environment.
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> view_;
};

}  // namespace qovra::wv2::test
