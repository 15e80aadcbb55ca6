#include "bridge/worker_pool.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/cpu_relax.hpp"

namespace qovra {

namespace {

// Long enough to bridge the gaps between the calls of one delivery from the
// page (a few microseconds each), short enough to cost nothing between
// deliveries.
constexpr auto kSearchTime = std::chrono::microseconds(50);
// A page that waits for each answer calls again one page round trip after
// the last reply (a few hundred microseconds): one worker stays awake that
// long, so the next lone call finds it without a wake-up, where a core is
// to spare for it.
constexpr auto kLoneSearchTime = std::chrono::microseconds(1000);
constexpr unsigned kCoresForLoneSearch = 4;

}  // namespace

WorkerPool::WorkerPool() = default;

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    stop_seen_.store(true, std::memory_order_relaxed);
    for (auto* worker : sleeping_) worker->woken = true;
    searching_ += sleeping_.size();  // as submit() counts a worker it wakes
    sleeping_.clear();
  }
  for (auto& worker : workers_) worker->wake.notify_one();
  for (auto& thread : threads_) thread.join();
}

void WorkerPool::start() {
  // hardware_concurrency() may not know the count and answer 0.
  auto count = std::max(1U, std::thread::hardware_concurrency());
  workers_.reserve(count);
  threads_.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    workers_.push_back(std::make_unique<Worker>());
    threads_.emplace_back([this, worker = workers_.back().get()] { work(*worker); });
    ++searching_;  // only for a thread that exists: it starts awake
  }
}

void WorkerPool::submit(std::function<void()> task) {
  Worker* wake = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (threads_.empty()) start();
    tasks_.push_back(std::move(task));
    queued_.store(tasks_.size(), std::memory_order_release);
    // A searching worker will find the task; otherwise one must wake.
    if (searching_ == 0 && !sleeping_.empty()) {
      wake = sleeping_.back();
      sleeping_.pop_back();
      wake->woken = true;
      ++searching_;
    }
  }
  if (wake != nullptr) wake->wake.notify_one();
}

bool WorkerPool::started() const {
  std::lock_guard lock(mutex_);
  return !threads_.empty();
}

bool WorkerPool::search(std::chrono::microseconds time) const noexcept {
  auto until = std::chrono::steady_clock::now() + time;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (queued_.load(std::memory_order_acquire) != 0 || stop_seen_.load(std::memory_order_relaxed))
        return true;
      cpu_relax();
    }
    if (std::chrono::steady_clock::now() >= until) return false;
    // On a machine with no core to spare the processes being waited for
    // run first.
    std::this_thread::yield();
  }
}

void WorkerPool::work(Worker& self) noexcept {
  std::unique_lock lock(mutex_);
  // Calls come in a burst when tasks wait behind this one or this one came
  // soon after the last.
  bool burst = false;
  std::chrono::steady_clock::time_point finished;
  for (;;) {
    if (!tasks_.empty()) {
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      queued_.store(tasks_.size(), std::memory_order_release);
      if (!tasks_.empty() || std::chrono::steady_clock::now() - finished < kSearchTime) burst = true;
      --searching_;
      lock.unlock();
      try {
        task();
      } catch (...) {
        // Module tasks settle their calls themselves; nothing may end the worker.
      }
      task = nullptr;  // its captures go before the lock is taken again
      finished = std::chrono::steady_clock::now();
      lock.lock();
      ++searching_;
      continue;
    }
    if (stopping_) {
      --searching_;
      return;
    }
    // Only the last worker awake waits for a lone call.
    const bool lone = !burst && searching_ == 1 && threads_.size() >= kCoresForLoneSearch &&
                      finished != std::chrono::steady_clock::time_point{};
    if (burst || lone) {
      lock.unlock();
      const bool found = search(burst ? kSearchTime : kLoneSearchTime);
      lock.lock();
      burst = found && burst;
      if (found || !tasks_.empty() || stopping_) continue;
    }
    --searching_;
    sleeping_.push_back(&self);
    self.wake.wait(lock, [&] { return self.woken; });
    self.woken = false;  // whoever woke it counted it as searching
  }
}

}  // namespace qovra
