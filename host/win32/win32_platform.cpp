// The Win32 + WebView2 platform: event loop, windows, opener.

#include <windows.h>

#include "host/platform.hpp"

namespace qovra {

namespace {

class Win32Platform final : public Platform {
 public:
  std::optional<std::filesystem::path> user_data_dir() const override { return std::nullopt; }
  Result<void> create_event_loop(const std::string&, const std::string&) override {
    return fail("the Windows layer is not built yet");
  }
  UiDispatcher& ui() override { std::abort(); }
  ShellOpener& opener() override { std::abort(); }
  Result<std::unique_ptr<WindowHost>> create_window(const WindowDescription&, WindowCallbacks) override {
    return fail("the Windows layer is not built yet");
  }
  int run() override { return 0; }
  void quit(int) override {}
};

}  // namespace

std::unique_ptr<Platform> make_platform() { return std::make_unique<Win32Platform>(); }

}  // namespace qovra
