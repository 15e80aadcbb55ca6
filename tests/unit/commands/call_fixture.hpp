#pragma once
// The shipped configuration and an in-memory host, for running module
// tasks the way the router does.

#include <memory>

#include "bridge/module.hpp"
#include "host/window_registry.hpp"
#include "support/fake_host.hpp"

namespace qovra::testing {

struct CallFixture {
  CallFixture() : config(*build_app_config()) {
    main_window = std::make_shared<Window>("main", ui, &main_host);
    windows.add(main_window);
  }

  // Runs `task` as the page of `window` would reach it (on this thread; the
  // tasks that need the UI thread are run from a worker in their own tests).
  Result<Json> run(const ModuleTask& task) { return task(CallContext{services, main_window}); }

  std::shared_ptr<const AppConfig> config;
  ManualUi ui;
  FakeWindowHost main_host;
  WindowRegistry windows;
  ScopeSet scopes{*config};
  RecordingOpener opener;
  PageNames names;
  BridgeServices services{*config, windows, scopes, opener, names};
  std::shared_ptr<Window> main_window;
};

}  // namespace qovra::testing
