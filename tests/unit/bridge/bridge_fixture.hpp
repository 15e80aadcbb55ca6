#pragma once
// A router wired to an in-memory window, the way start-up wires it, and
// readers for the scripts it leaves in the page.

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/module.hpp"
#include "bridge/reply.hpp"
#include "bridge/router.hpp"
#include "bridge/worker_pool.hpp"
#include "commands/modules.hpp"
#include "host/window_registry.hpp"
#include "support/fake_host.hpp"

namespace qovra::testing {

inline constexpr std::string_view kAppUrl = "https://chat.qovra.ai/";

// One reply script, taken apart.
struct ParsedReply {
  CallbackId id = 0;
  std::string argument;  // the text between the call's parentheses
};

// Takes a reply script apart, checking the five fixed lines around the
// callback call; none when it is not one.
inline std::optional<ParsedReply> parse_reply(const std::string& script) {
  constexpr std::string_view kHead = "\n    if (window[\"_";
  if (!script.starts_with(kHead)) return std::nullopt;
  auto id_end = script.find('"', kHead.size());
  if (id_end == std::string::npos) return std::nullopt;
  auto id = script.substr(kHead.size(), id_end - kHead.size());
  std::string call_head = "\"]) {\n      window[\"_" + id + "\"](";
  if (script.compare(id_end, call_head.size(), call_head) != 0) return std::nullopt;
  std::string tail = ")\n    } else {\n      console.warn(\"[HOST] Couldn't find callback id " + id +
                     " in window. This happens when the app is reloaded while C++ is running an asynchronous "
                     "operation.\")\n    }";
  if (!script.ends_with(tail)) return std::nullopt;
  auto start = id_end + call_head.size();
  return ParsedReply{std::stoull(id), script.substr(start, script.size() - tail.size() - start)};
}

struct BridgeSetup {
  std::string app_url = std::string(kAppUrl);
  std::string page_url = std::string(kAppUrl);
  std::string label = "main";
  std::vector<RemoteAccessEntry> remote_access;
};

struct BridgeFixture {
  explicit BridgeFixture(BridgeSetup setup = {}, ModuleTable modules = builtin_modules())
      : config(make_config(setup)), host(setup.page_url) {
    window = std::make_shared<Window>(setup.label, ui, &host);
    windows.add(window);
    router = std::make_unique<Router>(services, modules, *pool);
  }

  static AppConfig make_config(const BridgeSetup& setup) {
    AppConfig config;
    config.app_url = boost::urls::url(setup.app_url);
    config.security.remote_access = setup.remote_access;
    return config;
  }

  // Posts `text` from the page, as the web view host does.
  void post(std::string_view text) { router->handle_message(window, text); }

  // Runs the UI loop until the page holds `count` scripts.
  bool wait_for_scripts(std::size_t count) {
    return ui.run_until([&] { return host.scripts.size() >= count; });
  }

  // A worker waiting on the UI thread would otherwise keep the pool from
  // joining: closing drops its request, and it wakes with nothing.
  ~BridgeFixture() { ui.close(); }

  // Waits for every task while serving the UI thread (window queries wait on
  // it), then runs what the tasks handed over.
  void finish_tasks() {
    router.reset();
    std::atomic<bool> joined = false;
    std::thread joiner([&] {
      pool.reset();
      joined = true;
      ui.post([] {});  // wakes the loop below
    });
    ui.run_until([&] { return joined.load(); }, std::chrono::minutes(2));
    joiner.join();
    ui.run_pending();
  }

  // The only script in the page, as a reply.
  std::optional<ParsedReply> only_reply() const {
    if (host.scripts.size() != 1) return std::nullopt;
    return parse_reply(host.scripts.front());
  }

  AppConfig config;
  ManualUi ui;
  FakeWindowHost host;
  WindowRegistry windows;
  ScopeSet scopes{config};
  RecordingOpener opener;
  PageNames names{"emit-name", "listeners-name"};
  BridgeServices services{config, windows, scopes, opener, names};
  std::optional<WorkerPool> pool{std::in_place};
  std::shared_ptr<Window> window;
  std::unique_ptr<Router> router;
};

// The argument a reply carries for a string value.
inline std::string json_text(std::string_view text) { return Json(std::string(text)).dump(); }

}  // namespace qovra::testing
