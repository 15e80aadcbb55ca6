#pragma once
// What a built-in command module offers the router: a reader that turns the
// module command object into a task (or a reading error text), and the task
// that runs on a worker and yields the call's result.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/json.hpp"

#include "base/error.hpp"
#include "bridge/page_names.hpp"
#include "bridge/scope_set.hpp"
#include "host/shell_opener.hpp"
#include "host/window_registry.hpp"
#include "src/config/app_config.hpp"

namespace qovra {

// Everything a module task may use; lives for the whole run.
struct BridgeServices {
  const AppConfig& config;
  WindowRegistry& windows;
  ScopeSet& scopes;
  ShellOpener& opener;
  const PageNames& names;
};

struct CallContext {
  const BridgeServices& services;
  std::shared_ptr<Window> window;  // the window whose page made the call
  // The window's document when the call arrived; the page may be gone by
  // the time the task runs.
  ListenerRegistry::Generation document = 0;
};

// Runs on a worker thread; its value resolves the call, its error rejects it
// with Error::describe().
using ModuleTask = std::function<Result<Json>(const CallContext&)>;

// Reading happens on the UI thread. A reading error is the text T the router
// works with (an "unknown variant `name`, ..." text, an allowlist refusal or
// the reader's own message).
using ReadResult = Expected<ModuleTask, std::string>;

struct ModuleEntry {
  std::string_view name;  // App, Window, Shell, Event, Notification
  ReadResult (*read)(const Json& message);
  // For an unknown command name inside this module: the refusal text, or
  // null to reject with the reader's text unchanged.
  std::string (*refuse_unknown)(std::string_view name) = nullptr;
};

using ModuleTable = std::span<const ModuleEntry>;

}  // namespace qovra
