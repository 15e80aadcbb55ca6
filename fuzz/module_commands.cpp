// The command readers of the built-in modules (App, Window, Shell, Event,
// Notification), and the tasks they hand out where those run without a UI
// loop. Input: one byte choosing the module, then the command object as
// JSON. Every answer must make a well-formed reply, and the shell opens
// nothing its pattern refuses.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "bridge/reply.hpp"
#include "commands/modules.hpp"
#include "script_shape.hpp"
#include "support/fake_host.hpp"

namespace qovra::fuzz {
namespace {

struct World {
  World() : config(**build_app_config()) {}
  AppConfig config;
  testing::ManualUi ui;
  WindowRegistry windows;
  ScopeSet scopes{config};
  testing::RecordingOpener opener;
  PageNames names{"emit-fn", "listeners-obj"};
  BridgeServices services{config, windows, scopes, opener, names};
};

World& world() {
  static World* w = new World();
  return *w;
}

void check_answer(const Json& value, bool resolved) {
  auto script = build_reply_script(7, 8, value);
  auto reply = read_reply(script);
  if (!reply) fault("answer is not a reply script", script);
  // A value that cannot be written goes to the error callback instead.
  if (resolved && reply->id == 7 && reply->value != value) fault("answer does not read back", script);
}

}  // namespace
}  // namespace qovra::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qovra;
  using namespace qovra::fuzz;
  if (size == 0) return 0;
  auto modules = builtin_modules();
  const auto& module = modules[data[0] % modules.size()];
  auto message = Json::parse(reinterpret_cast<const char*>(data) + 1, reinterpret_cast<const char*>(data) + size,
                             nullptr, false);
  if (message.is_discarded()) return 0;

  auto read = module.read(message);
  if (!read) {
    if (read.error().empty()) fault("empty reading error");
    check_answer(Json(read.error()), false);
    return 0;
  }
  // Window tasks wait on a UI loop; the router target runs those.
  if (module.name == "Window") return 0;

  auto& w = world();
  testing::FakeWindowHost host;
  auto window = std::make_shared<Window>("main", w.ui, &host);
  w.windows.add(window);
  auto result = (*read)(CallContext{w.services, window});
  if (result)
    check_answer(*result, true);
  else
    check_answer(Json(result.error().describe()), false);
  for (const auto& script : host.scripts) {
    if (!balanced_script(script)) fault("page script out of shape", script);
    if (auto payload = delivery_payload(script)) check_script_json(*payload, script);
  }
  w.windows.remove("main");

  std::lock_guard lock(w.opener.mutex);
  for (const auto& call : w.opener.calls) {
    std::string_view path = call.path;
    bool allowed = path.starts_with("mailto:") || path.starts_with("tel:") || path.starts_with("http://") ||
                   path.starts_with("https://");
    if (!allowed || path.find('\0') != std::string_view::npos) fault("opened a path the pattern refuses", path);
  }
  w.opener.calls.clear();
  return 0;
}
