// The page's messages through the parser and the router with the built-in
// modules, on an in-memory host. Input: one byte choosing the page address,
// then messages separated by NUL bytes, posted in order by one window.
// Every call with readable callback ids is settled exactly once, every
// unreadable message gets one console error, and every script handed to the
// page has the shape the page expects.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/message.hpp"
#include "bridge/router.hpp"
#include "commands/modules.hpp"
#include "script_shape.hpp"
#include "support/fake_host.hpp"

namespace qovra::fuzz {
namespace {

constexpr std::string_view kPageUrls[] = {
    "https://chat.qovra.ai/",           // the application's own page
    "https://chat.qovra.ai/c/1?x#y",    // a local page deeper down
    "https://allowed.example/page",     // remote, admitted with the modules
    "https://plugins.example/",         // remote, admitted for one plug-in only
    "https://stranger.example/",        // remote, not admitted at all
    "about:blank",
};

// Tasks the wrapped readers handed out and the pool has not yet dropped. A
// task is dropped after its call was settled, so zero means every reply
// has been handed to the UI queue.
std::atomic<int> g_live_tasks = 0;

testing::ManualUi& ui();

struct TaskToken {
  TaskToken() { ++g_live_tasks; }
  ~TaskToken() {
    --g_live_tasks;
    ui().post([] {});  // wakes the loop at once instead of at its next look
  }
  TaskToken(const TaskToken&) = delete;
  TaskToken& operator=(const TaskToken&) = delete;
};

template <std::size_t I>
ReadResult counted_read(const Json& message) {
  auto read = builtin_modules()[I].read(message);
  if (!read) return read;
  return ModuleTask([task = std::move(*read), token = std::make_shared<TaskToken>()](const CallContext& call) {
    return task(call);
  });
}

template <std::size_t... I>
std::vector<ModuleEntry> counted_modules(std::index_sequence<I...>) {
  return {ModuleEntry{builtin_modules()[I].name, &counted_read<I>, builtin_modules()[I].refuse_unknown}...};
}

struct World {
  World() : config(make_config()), modules(counted_modules(std::make_index_sequence<5>())) {
    router = std::make_unique<Router>(services, modules, pool);
  }

  static AppConfig make_config() {
    AppConfig config = **build_app_config();
    config.app_url = boost::urls::url("https://chat.qovra.ai/");
    config.security.remote_access = {
        RemoteAccessEntry{"https", "allowed.example", {"main"}, {}, true},
        RemoteAccessEntry{std::nullopt, "plugins.example", {"main", "other"}, {"fs"}, false},
    };
    return config;
  }

  AppConfig config;
  testing::ManualUi ui;
  WindowRegistry windows;
  ScopeSet scopes{config};
  testing::RecordingOpener opener;
  PageNames names{"emit-fn", "listeners-obj"};
  BridgeServices services{config, windows, scopes, opener, names};
  std::vector<ModuleEntry> modules;
  WorkerPool pool;
  std::unique_ptr<Router> router;
};

World& world() {
  static World* w = new World();  // never destroyed: workers may outlive static teardown
  return *w;
}

testing::ManualUi& ui() { return world().ui; }

struct Expectation {
  bool readable = false;
  bool answered = false;
  CallbackId callback = 0, error = 0;
};

Expectation expectation(std::string_view text) {
  auto parsed = parse_bridge_message(text);
  if (!parsed) return {};
  return {true, parsed->cmd != "__initialized", parsed->callback, parsed->error};
}

void check_scripts(const std::vector<std::string>& scripts, const std::vector<Expectation>& expected) {
  std::multiset<CallbackId> replies;
  std::size_t console_errors = 0;
  for (const auto& script : scripts) {
    if (auto reply = read_reply(script)) {
      replies.insert(reply->id);
      continue;
    }
    if (script.starts_with("console.error(")) {
      auto text = read_argument(std::string_view(script).substr(14, script.size() - 15));
      if (!script.ends_with(")") || !text || !text->is_string()) fault("console error is not one text", script);
      ++console_errors;
      continue;
    }
    if (!balanced_script(script)) fault("page script out of shape", script);
    if (auto payload = delivery_payload(script)) check_script_json(*payload, script);
  }

  std::size_t unreadable = 0, answered = 0;
  std::set<CallbackId> ids;
  bool distinct = true;
  for (const auto& e : expected) {
    if (!e.readable) ++unreadable;
    if (!e.answered) continue;
    ++answered;
    distinct = distinct && ids.insert(e.callback).second && ids.insert(e.error).second;
  }
  if (console_errors != unreadable) fault("console errors do not match the unreadable messages");
  if (replies.size() != answered) fault("not every call settled exactly once");
  if (!distinct) return;
  for (const auto& e : expected) {
    if (!e.answered) continue;
    if (replies.count(e.callback) + replies.count(e.error) != 1) fault("a call settled other than once");
  }
}

}  // namespace
}  // namespace qovra::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qovra;
  using namespace qovra::fuzz;
  if (size == 0) return 0;
  auto& w = world();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto page_url = kPageUrls[static_cast<unsigned char>(input[0]) % std::size(kPageUrls)];

  testing::FakeWindowHost host{std::string(page_url)};
  testing::FakeWindowHost other_host{"https://chat.qovra.ai/other"};
  auto window = std::make_shared<Window>("main", w.ui, &host);
  auto other = std::make_shared<Window>("other", w.ui, &other_host);
  w.windows.add(window);
  w.windows.add(other);

  std::vector<Expectation> expected;
  std::string_view rest = input.substr(1);
  for (;;) {
    auto end = rest.find('\0');
    auto text = rest.substr(0, end);
    expected.push_back(expectation(text));
    w.router->handle_message(window, text);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  if (!w.ui.run_until([] { return g_live_tasks.load() == 0; }, std::chrono::seconds(20)))
    fault("calls still running after 20 s");
  w.ui.run_pending();

  check_scripts(host.scripts, expected);
  for (const auto& script : other_host.scripts) {
    if (read_reply(script) || !balanced_script(script)) fault("the other window got a reply or a bad script", script);
    if (auto payload = delivery_payload(script)) check_script_json(*payload, script);
  }

  w.windows.remove("other");
  w.windows.remove("main");
  std::lock_guard lock(w.opener.mutex);
  w.opener.calls.clear();
  return 0;
}
