// The loader and the missing runtime: the real WebView2Loader.dll, which
// finds no runtime under Wine, and no loader at all.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/win32/com/handler.hpp"
#include "host/win32/com/utf16.hpp"
#include "host/win32/loader.hpp"
#include "host/win32/nested_wait.hpp"
#include "host/win32/profile.hpp"
#include "host/win32/profile_options.hpp"
#include "host/win32/web_view.hpp"

namespace qovra::win32::webview {
namespace {

// Checks how a start-up without a WebView2 runtime is reported, one layer at a time: loading the
// loader, asking it for an environment, then creating a whole web view. At each layer the failure
// must come back as an error value that still carries its cause. The Ole fixture gives each of
// these tests an OLE apartment on the test's own thread. The NestedWait tests need no OLE and
// exercise the message-pumping wait by itself, both when its condition comes true and when a quit
// interrupts it.
class Ole : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
  void TearDown() override { OleUninitialize(); }
};

// The process id keeps parallel runs apart. Within one run every caller gets the same folder,
// since create_directories accepts one that is already there.
std::filesystem::path empty_folder() {
  auto folder = std::filesystem::temp_directory_path() / ("qovra-no-loader-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(folder);
  return folder;
}

TEST_F(Ole, NoLoaderBesideTheProgramIsNoRuntime) {
  auto loader = load_loader(empty_folder());
  ASSERT_FALSE(loader);
  EXPECT_EQ(loader.error().result, kNoRuntime);
  const std::string text = loader.error().error.describe();
  EXPECT_NE(text.find("WebView2Loader.dll"), std::string::npos) << text;
  EXPECT_NE(text.find("no WebView2 runtime can be found"), std::string::npos) << text;
}

// The real loader, with no runtime installed: it answers 0x80070002, at
// once or through the completion; the caller never waits after an answer
// at once.
TEST_F(Ole, TheRealLoaderFindsNoRuntime) {
  auto loader = load_loader(program_folder());
  ASSERT_TRUE(loader) << loader.error().error.describe();
  bool invoked = false;
  HRESULT completed = S_OK;
  // The handler writes to this test's locals by reference, so they have to outlive the completion;
  // the wait below keeps them in scope until it has run.
  auto handler = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [&](HRESULT result, ICoreWebView2Environment* environment) {
        invoked = true;
        completed = result;
        EXPECT_EQ(environment, nullptr);
        return S_OK;
      });
  auto options = make_environment_options();
  const auto folder = empty_folder() / "profile";
  const HRESULT called = loader->create_environment(nullptr, folder.c_str(), options.Get(), handler.Get());
  std::printf("CreateCoreWebView2EnvironmentWithOptions returned 0x%08lX; completion %s\n",
              static_cast<unsigned long>(called), invoked ? "called inside the call" : "not called inside the call");
  // A failure code such as 0x80070002 has its top bit set, so SUCCEEDED is false and the code
  // itself is compared; only a success code leaves a completion to wait for.
  if (SUCCEEDED(called)) {
    ASSERT_TRUE(wait_until([&] { return invoked; }, "the environment"));
    EXPECT_EQ(completed, kNoRuntime);
  } else {
    EXPECT_EQ(called, kNoRuntime);
  }

  // The wrapper must give the same error whichever way the loader answered, so nothing is told
  // apart here.
  auto environment = create_environment(*loader, folder, options.Get(), GetDesktopWindow());
  ASSERT_FALSE(environment);
  EXPECT_EQ(environment.error().result, kNoRuntime);
  EXPECT_NE(environment.error().error.describe().find("0x80070002"), std::string::npos)
      << environment.error().error.describe();
}

// Everything here runs on the test's thread, so that thread counts as the UI thread and posted
// work is refused.
class Ui final : public UiDispatcher {
 public:
  bool post(std::function<void()>) override { return false; }
  bool is_ui_thread() const override { return true; }
};

// Counts the message boxes this thread shows, and closes each.
struct Boxes {
  // Static because a hook procedure is a plain function with no context argument to carry state.
  static inline int shown = 0;
  static inline HHOOK hook = nullptr;
  static LRESULT CALLBACK on_cbt(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HCBT_ACTIVATE) {
      auto box = reinterpret_cast<HWND>(wparam);
      wchar_t name[64] = {};
      GetClassNameW(box, name, 64);
      // #32770 is the system's dialog class, which message boxes use. The command is posted, so
      // the box handles it in its own loop once activation is over; without it an unexpected box
      // would block the test.
      if (std::wstring(name) == L"#32770") {
        ++shown;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
      }
    }
    return CallNextHookEx(hook, code, wparam, lparam);
  }
};

// The user is told later, once, by the start-up sequence (the window tests
// read that box): the web view only says what its failure means.
TEST_F(Ole, WithNoRuntimeCreationFailsAsAMissingRuntimeWithTheLoadersError) {
  Boxes::hook = SetWindowsHookExW(WH_CBT, Boxes::on_cbt, nullptr, GetCurrentThreadId());
  ASSERT_NE(Boxes::hook, nullptr);
  HWND window = CreateWindowExW(0, L"STATIC", L"QovraChat", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  WindowDescription description;
  description.label = "main";
  description.start_url = "https://chat.qovra.ai/";
  description.data_folder = empty_folder() / "data";
  Ui ui;
  WindowNotices notices({}, ui);
  auto host = WebViewHost::create(window, description, WebViewEvents{}, notices);
  // Hook and window go before the first assertion on the result, because a failed ASSERT leaves
  // the test at once.
  UnhookWindowsHookEx(Boxes::hook);
  DestroyWindow(window);
  ASSERT_FALSE(host);
  EXPECT_EQ(host.error().problem, StartupProblem::RuntimeMissing);
  EXPECT_NE(host.error().error.describe().find("0x80070002"), std::string::npos)
      << host.error().error.describe();
  EXPECT_EQ(Boxes::shown, 0);
  std::printf("creation failed with: %s\n", host.error().error.describe().c_str());
}

TEST(NestedWait, DispatchesTheThreadsMessagesUntilDone) {
  static bool done = false;
  HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // Only a lambda without captures converts to a window procedure, which is why done is static.
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
                      if (m == WM_APP) done = true;
                      return DefWindowProcW(w, m, wp, lp);
                    }));
  // Posted, not sent: the message stays queued, and done stays false, until the wait dispatches
  // it.
  PostMessageW(window, WM_APP, 0, 0);
  EXPECT_TRUE(wait_until([] { return done; }, "the test's message"));
  DestroyWindow(window);
}

TEST(NestedWait, AQuitEndsItAsCancelledAndIsPostedAgain) {
  PostQuitMessage(7);
  // The condition never holds, so only the quit can end this wait.
  auto waited = wait_until([] { return false; }, "the runtime");
  ASSERT_FALSE(waited);
  EXPECT_NE(waited.error().describe().find("cancelled"), std::string::npos);
  MSG message{};
  // Finding the quit again, with its exit code 7, shows that an outer message loop would still
  // end; PM_REMOVE also takes it off the thread's queue.
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, UINT(WM_QUIT));
  EXPECT_EQ(message.wParam, WPARAM(7));
}

}  // namespace
}  // namespace qovra::win32::webview
