#include "bridge/router.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "bridge/app_commands.hpp"
#include "bridge/big_message_heap.hpp"
#include "bridge/json_read.hpp"
#include "bridge/message.hpp"
#include "bridge/origin.hpp"
#include "bridge/reply.hpp"
#include "host/script_batch.hpp"

namespace qovra {

namespace {

constexpr std::string_view kPageLoaded = "__initialized";
constexpr std::string_view kPluginPrefix = "plugin:";
constexpr std::string_view kNotAllowed = "Not allowed by the scope";
constexpr std::string_view kTaskFailed = "the command failed unexpectedly";

std::string not_enabled(std::string_view module) {
  return "The `" + std::string(module) +
         "` module is not enabled. You must enable one of its APIs in the allowlist.";
}

// The text of a failure that escaped a module's own error handling.
std::string escaped_failure(std::exception_ptr failure) {
  try {
    std::rethrow_exception(std::move(failure));
  } catch (const std::exception& error) {
    return Error(std::string(kTaskFailed), Error(error.what())).describe();
  } catch (...) {
    return std::string(kTaskFailed);
  }
}

// `cmd` without any "plugin:", up to the first "|".
std::string plugin_name(std::string_view cmd) {
  std::string name(cmd);
  for (auto at = name.find(kPluginPrefix); at != std::string::npos; at = name.find(kPluginPrefix, at))
    name.erase(at, kPluginPrefix.size());
  return name.substr(0, name.find('|'));
}

bool contains(const std::vector<std::string>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

void reject(ReplyHandle& reply, std::string text) { std::move(reply).reject(Json(std::move(text))); }

// Settles the call with the task's result; nothing the task does escapes.
void run_module_task(const ModuleTask& task, const CallContext& context, ReplyHandle& reply) noexcept {
  try {
    auto result = task(context);
    if (result)
      std::move(reply).resolve(*result);
    else
      reject(reply, result.error().describe());
  } catch (...) {
    try {
      reject(reply, escaped_failure(std::current_exception()));
    } catch (...) {
      // Out of memory even for the text: the call stays pending.
    }
  }
}

}  // namespace

Router::Router(const BridgeServices& services, ModuleTable modules, WorkerPool& pool)
    : services_(services), modules_(modules), pool_(pool) {
  for (const auto& module : modules_) module_names_.push_back(module.name);
}

void Router::handle_message(const std::shared_ptr<Window>& window, std::string_view text) noexcept {
  try {
    route(window, text);
  } catch (...) {
    // Only a failed allocation reaches here. The call stays pending, as one
    // whose window closed.
  }
}

void Router::refuse_over_limit(const std::shared_ptr<Window>& window, std::size_t bytes) noexcept {
  try {
    report_unread(window, describe_over_limit(bytes));
  } catch (...) {
    // Out of memory even for the text: nothing was asked, nothing waits.
  }
}

void Router::report_unread(const std::shared_ptr<Window>& window, const std::string& reason) {
  // The page's strings are UTF-8 already; replacing keeps this writable.
  auto description = Json("JSON error: " + reason).dump(-1, ' ', false, Json::error_handler_t::replace);
  window->evaluate_script("console.error(" + description + ")");
}

void Router::route(const std::shared_ptr<Window>& window, std::string_view text) {
  if (text.size() >= kBigMessageBytes) prepare_heap_for_big_messages();
  auto parsed = parse_bridge_message(text);
  if (!parsed) return report_unread(window, parsed.error());
  auto& message = *parsed;
  // The program registers no page-load observers, so the notice ends here,
  // whatever its payload, and it is never answered.
  if (message.cmd == kPageLoaded) return;

  ReplyHandle reply(window, message.callback, message.error);
  auto page_url = window->host() != nullptr ? window->host()->current_url() : std::string();
  std::optional<RemoteAccessEntry> scope;  // none: the page is local
  if (!is_local_page(services_.config.app_url, page_url)) {
    auto found = find_remote_scope(services_.scopes.remote_access, window->label(), page_url);
    if (!found) return reject(reply, std::move(found).error());
    scope = std::move(*found);
  }

  if (message.host_module) {
    if (scope && !scope->enable_host_modules) return reject(reply, std::string(kNotAllowed));
    return route_to_module(message, window, std::move(reply));
  }
  if (message.cmd.starts_with(kPluginPrefix)) {
    auto name = plugin_name(message.cmd);
    if (scope && !contains(scope->plugins, name)) return reject(reply, std::string(kNotAllowed));
    // No plug-ins are registered.
    return reject(reply, "plugin " + name + " not found");
  }
  auto result = run_app_command(message.cmd, message.payload);
  if (result)
    std::move(reply).resolve(*result);
  else
    reject(reply, result.error().describe());
}

void Router::route_to_module(BridgeMessage& message, const std::shared_ptr<Window>& window,
                             ReplyHandle reply) {
  auto& payload = message.payload;
  payload["module"] = *message.host_module;
  const std::string& name = payload["module"].get_ref<const std::string&>();

  auto entry =
      std::find_if(modules_.begin(), modules_.end(), [&](const ModuleEntry& m) { return m.name == name; });
  auto read = [&]() -> ReadResult {
    if (entry == modules_.end()) return Unexpected(json_read::unknown_variant(name, module_names_));
    auto command = payload.find("message");
    if (command == payload.end()) return Unexpected(json_read::missing_field("message"));
    if (message.duplicate_in_message)
      return Unexpected(json_read::duplicate_field(*message.duplicate_in_message));
    try {
      return entry->read(*command);
    } catch (...) {
      return Unexpected(escaped_failure(std::current_exception()));
    }
  }();

  if (!read) {
    auto text = std::move(read).error();
    auto unknown = json_read::unknown_variant_name(text);
    if (unknown && *unknown == name) return reject(reply, not_enabled(name));
    if (unknown && entry != modules_.end() && entry->refuse_unknown != nullptr)
      return reject(reply, entry->refuse_unknown(*unknown));
    return reject(reply, std::move(text));
  }

  // Shared, because a pool task must be copyable; it is settled once all the same.
  auto shared_reply = std::make_shared<ReplyHandle>(std::move(reply));
  in_workers_->fetch_add(1, std::memory_order_relaxed);
  try {
    pool_.submit([services = &services_, window, document = window->listeners().generation(),
                  task = std::move(*read), shared_reply, in_workers = in_workers_] {
      run_module_task(task, CallContext{*services, window, document}, *shared_reply);
      in_workers->fetch_sub(1, std::memory_order_release);
    });
  } catch (...) {
    in_workers_->fetch_sub(1, std::memory_order_relaxed);
    reject(*shared_reply, escaped_failure(std::current_exception()));
    return;
  }
  // A page that waits for each answer before its next call sends one call
  // per delivery: its reply is worth staying awake for. Calls sent together
  // need no such wait: the loop has their replies to run anyway.
  if (!ScriptBatch::open()) return;
  if (delivery_calls_++ > 0) return;
  ScriptBatch::after_close([this, window] {
    const bool lone = std::exchange(delivery_calls_, 0) == 1;
    if (lone && in_workers_->load(std::memory_order_acquire) == 1) window->ui().await_lone_reply();
  });
}

}  // namespace qovra
