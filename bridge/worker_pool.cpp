#include "bridge/worker_pool.hpp"

#include <algorithm>
#include <chrono>

namespace qovra {

namespace {

// Long enough to bridge the gaps between the calls of one delivery from the
// page (a few microseconds each), short enough to cost nothing between
// deliveries.
constexpr auto kSearchTime = std::chrono::microseconds(50);

void relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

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

bool WorkerPool::search() const noexcept {
  auto until = std::chrono::steady_clock::now() + kSearchTime;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (queued_.load(std::memory_order_acquire) != 0 || stop_seen_.load(std::memory_order_relaxed))
        return true;
      relax();
    }
    if (std::chrono::steady_clock::now() >= until) return false;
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
    if (burst) {
      lock.unlock();
      burst = search();
      lock.lock();
      if (burst || !tasks_.empty() || stopping_) continue;
    }
    --searching_;
    sleeping_.push_back(&self);
    self.wake.wait(lock, [&] { return self.woken; });
    self.woken = false;  // whoever woke it counted it as searching
  }
}

}  // namespace qovra
