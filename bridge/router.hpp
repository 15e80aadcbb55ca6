#pragma once
// The native end of the page message protocol: parse, classify the page's
// origin, route, and settle every call exactly once.

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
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

  // UI thread. The page of `window` posted a text of `bytes` bytes, over the
  // limit, that was refused before it left the page; reported as if read.
  void refuse_over_limit(const std::shared_ptr<Window>& window, std::size_t bytes) noexcept;

 private:
  void route(const std::shared_ptr<Window>& window, std::string_view text);
  void report_unread(const std::shared_ptr<Window>& window, const std::string& reason);
  void route_to_module(BridgeMessage& message, const std::shared_ptr<Window>& window, ReplyHandle reply);

  const BridgeServices& services_;
  ModuleTable modules_;
  std::vector<std::string_view> module_names_;  // for the reader's "unknown variant" text
  WorkerPool& pool_;
  // Module calls handed to a worker and not yet answered; shared with the
  // workers' tasks.
  std::shared_ptr<std::atomic<int>> in_workers_ = std::make_shared<std::atomic<int>>(0);
  int delivery_calls_ = 0;  // module calls of the page's delivery under way
};

}  // namespace qovra
