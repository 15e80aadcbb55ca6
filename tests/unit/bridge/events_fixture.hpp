#pragma once
// Two windows over in-memory hosts, with the services the event channel
// and the Event module use. The test thread is the UI thread, so scripts
// reach the hosts at once.

#include <memory>
#include <string>

#include "bridge/module.hpp"
#include "bridge/scope_set.hpp"
#include "host/window_registry.hpp"
#include "support/fake_host.hpp"

namespace qovra::testing {

struct EventsFixture {
  EventsFixture() {
    windows.add(main_window);
    windows.add(other_window);
  }

  AppConfig config;
  ManualUi ui;
  FakeWindowHost main_host;
  FakeWindowHost other_host;
  WindowRegistry windows;
  ScopeSet scopes{config};
  RecordingOpener opener;
  PageNames names{"e0000000-0000-4000-8000-000000000000", "10000000-0000-4000-8000-000000000000"};
  BridgeServices services{config, windows, scopes, opener, names};
  std::shared_ptr<Window> main_window = std::make_shared<Window>("main", ui, &main_host);
  std::shared_ptr<Window> other_window = std::make_shared<Window>("other", ui, &other_host);

  std::string delivery(std::string_view event, std::string_view label, std::string_view payload) const {
    std::string out =
        "(function () { const fn = window['e0000000-0000-4000-8000-000000000000']; fn && fn({event: \"";
    out += event;
    out += "\", windowLabel: \"";
    out += label;
    out += "\", payload: ";
    out += payload;
    out += "}) })()";
    return out;
  }
};

}  // namespace qovra::testing
