#pragma once
// The native end of the page message protocol: parse, classify the page's
// origin, route, and settle every call exactly once.

#include <memory>
#include <string_view>
#include <vector>

#include "bridge/module.hpp"
#include "bridge/worker_pool.hpp"
#include "host/window_registry.hpp"

namespace qovra {

struct BridgeMessage;
class ReplyHandle;

class Router {
 public:
  // All three must outlive the router.
  Router(const BridgeServices& services, ModuleTable modules, WorkerPool& pool);

  // UI thread. Handles one text posted by the page of `window`, in posting
  // order. Never throws.
  void handle_message(const std::shared_ptr<Window>& window, std::string_view text) noexcept;

 private:
  void route(const std::shared_ptr<Window>& window, std::string_view text);
  void route_to_module(BridgeMessage& message, const std::shared_ptr<Window>& window, ReplyHandle reply);

  const BridgeServices& services_;
  ModuleTable modules_;
  std::vector<std::string_view> module_names_;  // for the reader's "unknown variant" text
  WorkerPool& pool_;
};

}  // namespace qovra
