/*
 * Drives the WebView2 loader DLL found beside the running program and turns its asynchronous
 * completions into blocking calls by running the calling thread's message loop. The constructor
 * publishes a fresh log path before it loads the DLL, open_view builds environment, controller and
 * view in turn, and log_lines reads the log back. navigate uses view_ unchecked, so open_view must
 * have succeeded first. pump_until gives up at its bound, so a completion that does not come ends
 * in a false result.
 */
#include "host.hpp"

#include <atomic>

namespace qovra::wv2::test {

namespace {

constexpr UINT sentinel = WM_APP + 0x77;

// One message-only window per thread, because a posted message goes to the queue of the thread
// that created the window. On a second thread the class registration fails as a duplicate, which
// does not matter: the window is created by class name.
HWND sentinel_window() {
  thread_local HWND w = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QovraTestSentinel";
    RegisterClassExW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  }();
  return w;
}

// Keeps the trailing separator, so a file name can be appended directly: C:\t\a.exe gives C:\t\.
// Without any separator npos + 1 wraps to 0 and the result is empty.
std::wstring module_folder() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p(path, n);
  return p.substr(0, p.find_last_of(L"\\/") + 1);
}

}  // namespace

bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      if (done()) return true;
    }
    if (done()) return true;
    // Checked only once the queue is drained, so messages already waiting are handled even with a
    // bound of zero.
    if (std::chrono::steady_clock::now() > until) return false;
    // Wakes for new input or after 50 ms. The timeout matters for conditions that change without a
    // message to this thread, such as a flag set elsewhere or a growing log file.
    MsgWaitForMultipleObjectsEx(0, nullptr, 50, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

void settle() {
  // Posted messages of one thread run in order: once our own sentinel comes
  // back, everything queued before it has run. Three rounds cover tasks that
  // queue further tasks.
  for (int round = 0; round < 3; ++round) {
    MSG msg;
    PostMessageW(sentinel_window(), sentinel, 0, 0);
    bool back = false;
    // GetMessageW returns 0 for WM_QUIT and -1 on error; either ends the round without the
    // sentinel.
    while (!back && GetMessageW(&msg, nullptr, 0, 0) > 0) {
      if (msg.message == sentinel) back = true;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

Host::Host() : thread_(GetCurrentThreadId()) {
  static std::atomic<int> count{0};
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  log_ = utf8(temp) + "qovra-wv2-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count) + ".jsonl";
  // Process ids are reused, so a file of this name may be left from an earlier run.
  DeleteFileW(wide(log_).c_str());
  SetEnvironmentVariableW(L"QOVRA_WV2_LOG", wide(log_).c_str());
  OleInitialize(nullptr);
  // Loaded once per process and kept; later Hosts reuse the handle but look up the export again.
  static HMODULE dll = LoadLibraryW((module_folder() + L"WebView2Loader.dll").c_str());
  if (dll)
    create_ = reinterpret_cast<Create>(
        reinterpret_cast<void (*)()>(GetProcAddress(dll, "CreateCoreWebView2EnvironmentWithOptions")));
}

// The order matters: the controller closes while its parent window still exists, the COM pointers
// are released before OleUninitialize, and settle runs what is still queued while COM is up.
Host::~Host() {
  if (controller_) controller_->Close();
  view_ = nullptr;
  controller_ = nullptr;
  environment_ = nullptr;
  if (window_) DestroyWindow(window_);
  settle();
  OleUninitialize();
  if (!environment_flag(L"QOVRA_WV2_TRACE")) DeleteFileW(wide(log_).c_str());
}

HRESULT Host::create(PCWSTR browser_folder, PCWSTR data_folder, ICoreWebView2EnvironmentOptions* options,
                     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  return create_ ? create_(browser_folder, data_folder, options, handler) : E_NOINTERFACE;
}

HWND Host::window() {
  if (!window_) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QovraTestHost";
    RegisterClassExW(&wc);
    window_ = CreateWindowExW(0, wc.lpszClassName, L"host", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                              wc.hInstance, nullptr);
  }
  return window_;
}

bool Host::open_view(ICoreWebView2EnvironmentOptions* options, PCWSTR data_folder) {
  bool env_done = false, controller_done = false;
  if (FAILED(create(nullptr, data_folder, options, environment_done([&](HRESULT hr, ICoreWebView2Environment* e) {
                      environment_ = e;
                      env_done = true;
                      return hr;
                    }).get())))
    return false;
  // The flag only says that the completion arrived; a null environment_ then tells that it failed.
  if (!pump_until([&] { return env_done; }) || !environment_) return false;
  if (FAILED(environment_->CreateCoreWebView2Controller(window(), test::controller_done([&](HRESULT hr, ICoreWebView2Controller* c) {
                                                          controller_ = c;
                                                          controller_done = true;
                                                          return hr;
                                                        }).get())))
    return false;
  if (!pump_until([&] { return controller_done; }) || !controller_) return false;
  return SUCCEEDED(controller_->get_CoreWebView2(view_.put()));
}

std::wstring Host::source() {
  LPWSTR s = nullptr;
  std::wstring out;
  if (view_ && SUCCEEDED(view_->get_Source(&s)) && s) out = s;
  CoTaskMemFree(s);
  return out;
}

bool Host::navigate(const std::wstring& uri) {
  // Done when the new document has loaded, not merely when the address changed.
  bool completed = false;
  EventRegistrationToken token{};
  view_->add_NavigationCompleted(
      fn<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*>(
          [&](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) {
            // The comparison is exact, so uri must be spelled as the view reports it. A completion
            // for another address leaves this false and the wait goes on.
            completed = source() == uri;
            return S_OK;
          })
          .get(),
      &token);
  const bool done = SUCCEEDED(view_->Navigate(uri.c_str())) && pump_until([&] { return completed; });
  // The handler refers to the local flag, so it must be gone before this function returns.
  view_->remove_NavigationCompleted(token);
  return done;
}

std::vector<nlohmann::json> Host::log_lines() const {
  std::vector<nlohmann::json> out;
  // A missing file yields no lines. A line that is not valid JSON becomes a discarded value
  // instead of an exception, so entries still match lines one to one.
  std::ifstream in(wide(log_).c_str(), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line, nullptr, false));
  return out;
}

}  // namespace qovra::wv2::test
