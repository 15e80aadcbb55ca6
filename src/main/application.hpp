#pragma once
// The application object: everything start-up builds, owned by the UI
// thread until the process ends.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/events/event_channel.hpp"
#include "bridge/module.hpp"
#include "bridge/page_names.hpp"
#include "bridge/router.hpp"
#include "bridge/scope_set.hpp"
#include "bridge/worker_pool.hpp"
#include "host/platform.hpp"
#include "host/window_registry.hpp"
#include "src/config/app_config.hpp"

namespace qovra {

// The command-line arguments, the program path first. Nothing acts on them.
struct LaunchEnvironment {
  std::vector<std::string> arguments;
};

// One window between preparing and creating it.
struct PendingWindow {
  WindowSettings settings;
  std::string start_url;
  std::string origin;  // of the start address: what the local protocol allows
};

class Application {
 public:
  // Main thread, once the event loop exists. Every argument outlives the
  // application.
  Application(Platform& platform, std::shared_ptr<const AppConfig> config, PageNames names,
              LaunchEnvironment launch);
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Prepares and creates one window (data folder, scripts, protocols, the
  // native window with its web view) and adds it to the registry.
  // `known_labels` are the labels of every pending window, in order. A
  // failure of the platform's is a WindowSystem problem, which the platform
  // may know better.
  Expected<void, StartupFailure> create_window(const PendingWindow& pending,
                                               const std::vector<std::string>& known_labels);

  // Runs the loop until the last window is gone; returns the exit code.
  int run();

  WindowRegistry& windows() noexcept { return windows_; }

 private:
  void on_message(const std::string& label, std::string_view text);
  bool on_event(const std::string& label, const WindowEvent& event);
  Result<std::optional<std::filesystem::path>> data_folder() const;

  Platform& platform_;
  std::shared_ptr<const AppConfig> config_;
  PageNames names_;
  LaunchEnvironment launch_;
  WindowRegistry windows_;
  ScopeSet scopes_;
  BridgeServices services_;
  WorkerPool pool_;
  Router router_;
  EventChannel events_;
  // Kept past their windows' destruction: the process ends before them.
  std::vector<std::unique_ptr<WindowHost>> hosts_;
};

}  // namespace qovra
