#pragma once
// The native end of the page message protocol: parse, classify the page's
// origin, route, and settle every call exactly once.

#include <memory>
#include <string_view>

#include "bridge/module.hpp"
#include "bridge/worker_pool.hpp"
#include "host/window_registry.hpp"

namespace qovra {

class Router {
 public:
  // All three must outlive the router.
  Router(const BridgeServices& services, ModuleTable modules, WorkerPool& pool);

  // UI thread. Handles one text posted by the page of `window`, in posting
  // order. Never throws.
  void handle_message(const std::shared_ptr<Window>& window, std::string_view text) noexcept;

 private:
  const BridgeServices& services_;
  ModuleTable modules_;
  WorkerPool& pool_;
};

}  // namespace qovra
