/*
 * Connects the native platform to the bridge: what a window's host reports comes in through
 * callbacks, is matched by label to an entry in the window registry, and goes on to the router or
 * the event channel. A window enters the registry only after the platform has created it and
 * leaves it on its Destroyed event; a callback for a label outside the registry has no effect.
 * When remove() answers true, the platform is told to quit with code 0.
 */
#include "src/main/application.hpp"

#include <filesystem>
#include <system_error>

#include "bridge/message.hpp"
#include "bridge/page_scripts.hpp"
#include "host/local_protocol.hpp"
#include "commands/modules.hpp"
#include "src/main/startup_texts.hpp"

namespace qovra {

// Members are initialised in the order the class declares them, whatever this list says: windows_
// and scopes_ must stay declared before services_, and services_ and pool_ before router_, because
// each is handed to the later one here.
Application::Application(Platform& platform, std::shared_ptr<const AppConfig> config, PageNames names,
                         LaunchEnvironment launch)
    : platform_(platform),
      config_(std::move(config)),
      names_(std::move(names)),
      launch_(std::move(launch)),
      scopes_(*config_),
      services_{*config_, windows_, scopes_, platform_.opener(), names_},
      router_(services_, builtin_modules(), pool_),
      events_(services_) {}

Result<std::optional<std::filesystem::path>> Application::data_folder() const {
  auto base = platform_.user_data_dir();
  // Unknown: the engine keeps its profile where it likes.
  if (!base) return std::optional<std::filesystem::path>();
  auto folder = *base / config_->bundle.identifier;
  std::error_code error;
  // A folder that already exists is no error here, so a second window gets the same path.
  std::filesystem::create_directories(folder, error);
  if (error) return fail(std::string(startup_text::kDataFolder) + " (" + folder.string() + ")", Error(error.message()));
  return std::optional<std::filesystem::path>(folder);
}

Expected<void, StartupFailure> Application::create_window(const PendingWindow& pending,
                                                          const std::vector<std::string>& known_labels) {
  const std::string& label = pending.settings.label;
  if (windows_.find(label) != nullptr) {
    std::string text(startup_text::kLabelTaken);
    // The text must keep its `{}`: without it find() gives npos and replace() throws.
    return Unexpected(StartupFailure{StartupProblem::Other, Error(text.replace(text.find("{}"), 2, label))});
  }
  auto folder = data_folder();
  if (!folder) return Unexpected(StartupFailure{StartupProblem::DataFolder, std::move(folder).error()});

  WindowDescription description;
  description.label = label;
  description.settings = pending.settings;
  description.icon = &config_->default_icon;
  description.start_url = pending.start_url;
  auto scripts = build_page_scripts(*config_, names_, label, known_labels);
  description.scripts.assign(scripts.begin(), scripts.end());
  description.data_folder = std::move(*folder);
  description.schemes.push_back(make_local_app_handler(pending.origin));
  description.secure_local_scheme = !config_->security.plain_http_local_scheme;
  description.max_message_bytes = kMaxMessageBytes;

  WindowCallbacks callbacks;
  // Each callback holds its own copy of the label, as `pending` need not outlive this call.
  callbacks.on_message = [this, label](std::string_view text) { on_message(label, text); };
  callbacks.on_over_limit = [this, label](std::size_t bytes) {
    if (auto window = windows_.find(label)) router_.refuse_over_limit(window, bytes);
  };
  callbacks.on_event = [this, label](const WindowEvent& event) { return on_event(label, event); };
  callbacks.on_page_gone = [this, label] {
    if (auto window = windows_.find(label)) events_.on_page_gone(*window);
  };
  auto host = platform_.create_window(description, std::move(callbacks));
  if (!host) return Unexpected(StartupFailure{StartupProblem::WindowSystem, std::move(host).error()});

  // The raw pointer is taken before the next line moves the host into hosts_; the other way round,
  // get() would give the window a null pointer.
  windows_.add(std::make_shared<Window>(label, platform_.ui(), host->get()));
  hosts_.push_back(std::move(*host));
  return {};
}

int Application::run() { return platform_.run(); }

void Application::on_message(const std::string& label, std::string_view text) {
  if (auto window = windows_.find(label)) router_.handle_message(window, text);
}

bool Application::on_event(const std::string& label, const WindowEvent& event) {
  auto window = windows_.find(label);
  if (window == nullptr) return false;
  bool keep_open = false;
  try {
    keep_open = events_.on_window_event(*window, event);
  } catch (...) {
    // A failing event changes nothing about the window itself.
  }
  // Stands after the catch so that a destroyed window is removed even when its event handler
  // threw.
  if (std::holds_alternative<window_event::Destroyed>(event) && windows_.remove(label)) platform_.quit(0);
  return keep_open;
}

}  // namespace qovra
