#include "bridge/worker_pool.hpp"

#include <algorithm>
#include <thread>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

namespace qovra {

WorkerPool::WorkerPool() = default;

WorkerPool::~WorkerPool() {
  if (pool_ != nullptr) pool_->join();
}

void WorkerPool::submit(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (pool_ == nullptr) {
    // hardware_concurrency() may not know the count and answer 0.
    auto threads = std::max(1U, std::thread::hardware_concurrency());
    pool_ = std::make_unique<boost::asio::thread_pool>(threads);
  }
  boost::asio::post(*pool_, std::move(task));
}

bool WorkerPool::started() const {
  std::lock_guard lock(mutex_);
  return pool_ != nullptr;
}

}  // namespace qovra
