// The Win32 + WebView2 platform: event loop, windows, opener.

#include <windows.h>

#include <knownfolders.h>
#include <ole2.h>
#include <shlobj.h>

#include "host/platform.hpp"
#include "host/win32/com/hresult.hpp"
#include "host/win32/dpi.hpp"
#include "host/win32/shell_opener.hpp"
#include "host/win32/startup_failure.hpp"
#include "host/win32/system_error.hpp"
#include "host/win32/ui_dispatcher.hpp"
#include "host/win32/window_host.hpp"
#include "host/win32/window_class.hpp"

namespace qovra {

namespace {

// OLE on the UI thread in every case: the web view needs a single-threaded
// apartment, and file drops need OLE itself.
class OleApartment {
 public:
  OleApartment() = default;
  ~OleApartment() {
    if (initialized_) OleUninitialize();
  }
  OleApartment(const OleApartment&) = delete;
  OleApartment& operator=(const OleApartment&) = delete;

  HRESULT initialize() {
    HRESULT result = OleInitialize(nullptr);
    initialized_ = SUCCEEDED(result);
    return result;
  }

 private:
  bool initialized_ = false;
};

// Keyboard and mouse, only while the program is in the foreground, with
// device arrival and removal notices.
Result<void> register_raw_input(HWND target) {
  RAWINPUTDEVICE devices[2] = {
      {0x01, 0x06, RIDEV_DEVNOTIFY, target},  // generic desktop: keyboard
      {0x01, 0x02, RIDEV_DEVNOTIFY, target},  // generic desktop: mouse
  };
  if (!RegisterRawInputDevices(devices, 2, sizeof devices[0]))
    return Unexpected(win32::win32_failure("the run loop cannot register for keyboard and mouse input", GetLastError()));
  return {};
}

class Win32Platform final : public Platform {
 public:
  Win32Platform() = default;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  std::optional<std::filesystem::path> user_data_dir() const override {
    PWSTR folder = nullptr;
    // Unverified on purpose: a folder redirected to a place that does not
    // exist yet is still the user's, and is made with its parents.
    HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DONT_VERIFY, nullptr, &folder);
    std::optional<std::filesystem::path> path;
    if (SUCCEEDED(result) && folder != nullptr && *folder != L'\0') path = std::filesystem::path(folder);
    CoTaskMemFree(folder);
    return path;
  }

  Result<void> create_event_loop(const std::string&, const std::string&) override {
    win32::make_process_dpi_aware();
    if (HRESULT result = ole_.initialize(); FAILED(result))
      return Unexpected(win32::hresult_error("OLE cannot be initialized on the UI thread", result));
    auto dispatcher = win32::MessageWindowDispatcher::create();
    if (!dispatcher) return Unexpected(std::move(dispatcher).error());
    dispatcher_ = std::move(*dispatcher);
    if (auto input = register_raw_input(dispatcher_->window()); !input) return input;
    window_class_ = std::make_unique<win32::WindowClass>(&win32::Win32WindowHost::window_procedure);
    return {};
  }

  UiDispatcher& ui() override { return *dispatcher_; }
  ShellOpener& opener() override { return opener_; }

  Result<std::unique_ptr<WindowHost>> create_window(const WindowDescription& description,
                                                    WindowCallbacks callbacks) override {
    auto host = win32::Win32WindowHost::create(description, std::move(callbacks), *dispatcher_);
    if (!host) {
      window_problem_ = host.error().problem;
      return Unexpected(std::move(host).error().error);
    }
    return std::unique_ptr<WindowHost>(std::move(*host));
  }

  void tell_startup_failure(StartupProblem problem, const Error& error) noexcept override {
    // The window's own failure says more than start-up knows of it.
    win32::show_startup_failure(window_problem_.value_or(problem), error);
  }

  int run() override {
    MSG message;
    while (!quitting_) {
      BOOL got = GetMessageW(&message, nullptr, 0, 0);
      if (got == 0 || got == -1) break;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    return exit_code_;
  }

  void quit(int code) override {
    if (quitting_) return;
    quitting_ = true;
    exit_code_ = code;
    dispatcher_->close();
    PostQuitMessage(code);
  }

 private:
  OleApartment ole_;
  win32::Win32ShellOpener opener_;
  std::unique_ptr<win32::MessageWindowDispatcher> dispatcher_;
  std::unique_ptr<win32::WindowClass> window_class_;
  bool quitting_ = false;
  int exit_code_ = 0;
  std::optional<StartupProblem> window_problem_;
};

}  // namespace

std::unique_ptr<Platform> make_platform() { return std::make_unique<Win32Platform>(); }

}  // namespace qovra
