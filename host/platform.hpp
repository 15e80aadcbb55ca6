#pragma once
// What the start-up sequence needs from the window system: the event loop,
// one native window with its web view per call, and the desktop's opener.
// The build links exactly one platform layer (host/gtk or host/win32), which
// defines make_platform(); every member is called on the main thread unless
// it says otherwise.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "host/window_event.hpp"
#include "host/local_protocol.hpp"
#include "host/shell_opener.hpp"
#include "host/startup_failure.hpp"
#include "host/ui_dispatcher.hpp"
#include "host/window_host.hpp"
#include "src/config/app_config.hpp"

namespace qovra {

// Everything one window and its web view are created from.
struct WindowDescription {
  std::string label;
  WindowSettings settings;
  const RgbaIcon* icon = nullptr;  // borrowed; null for no icon
  std::string start_url;
  // Injected in this order into every top-level document, after the
  // platform's own channel script.
  std::vector<std::string> scripts;
  // The web view keeps its whole profile here; none lets the engine choose.
  std::optional<std::filesystem::path> data_folder;
  std::vector<SchemeHandler> schemes;
  // Custom schemes travel as https (else http) where the web view has no
  // custom schemes of its own.
  bool secure_local_scheme = true;
  // Longer texts are kept in the page; on_over_limit hears of them.
  std::size_t max_message_bytes = 0;
};

// How a window reports back. Both run on the UI thread; neither may be
// called after the window's Destroyed event.
struct WindowCallbacks {
  // Every text the top-level document posts, in posting order.
  std::function<void(std::string_view text)> on_message;
  // A text over the description's limit was posted here, in that order, and
  // kept in the page; `bytes` is its length in UTF-8.
  std::function<void(std::size_t bytes)> on_over_limit;
  // Window notices. For CloseRequested the answer says whether the window
  // stays open; it is ignored for every other notice.
  std::function<bool(const WindowEvent& event)> on_event;
  // The top-level document ended: another was committed (reload,
  // navigation, history, the problem page) or the web process ended.
  std::function<void()> on_page_gone;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // The folder the user's application data lives in, or none when it cannot
  // be determined. Any thread.
  virtual std::optional<std::filesystem::path> user_data_dir() const = 0;

  // Creates the event loop on the calling thread; fails when the window
  // system cannot be reached. `program_name` is what the desktop knows the
  // program by (its windows' class, matching its .desktop file);
  // `display_name` is what people know it by, as assistive technologies
  // present it.
  virtual Result<void> create_event_loop(const std::string& program_name,
                                         const std::string& display_name) = 0;

  // The loop's dispatcher. Valid after create_event_loop().
  virtual UiDispatcher& ui() = 0;

  // The desktop's opener; lives as long as the platform. Any thread.
  virtual ShellOpener& opener() = 0;

  // Creates, shows and starts loading one window. The callbacks are kept
  // until the window is destroyed; the returned host is owned by the caller
  // and must outlive the window's Destroyed event.
  virtual Result<std::unique_ptr<WindowHost>> create_window(const WindowDescription& description,
                                                            WindowCallbacks callbacks) = 0;

  // Tells the user that start-up failed and what they can do, where the
  // program has no other way to reach them (no console), and returns once
  // they have answered. `problem` is what start-up knows of the failing
  // step; for a step of its own (create_event_loop, create_window) the
  // platform may know better. Once, before the fatal text is written; the
  // default tells no one, as a program run from a terminal has its
  // standard error.
  virtual void tell_startup_failure(StartupProblem problem, const Error& error) noexcept {
    (void)problem;
    (void)error;
  }

  // Runs the loop until quit(); returns quit()'s code.
  virtual int run() = 0;
  // Ends run() with `code` once the current event is handled; from now on
  // the dispatcher refuses posts.
  virtual void quit(int code) = 0;
};

// The platform the build links. Main thread; one per process.
std::unique_ptr<Platform> make_platform();

}  // namespace qovra
