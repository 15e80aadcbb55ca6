/*
 * Producers append under the mutex and learn whether they must wake the loop; the loop swaps the
 * whole batch out and runs it unlocked, so a task may itself push or close without deadlock.
 */
#include "host/task_queue.hpp"

#include <thread>

#include "base/cpu_relax.hpp"

namespace qovra {

TaskQueue::Pushed TaskQueue::push(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (closed_) return Pushed::Refused;
  tasks_.push_back(std::move(task));
  queued_.store(true, std::memory_order_release);
  if (wake_pending_) return Pushed::Queued;
  // One wake-up serves many pushes: of two made before a run, the first returns WakeLoop and the
  // second Queued.
  wake_pending_ = true;
  return Pushed::WakeLoop;
}

void TaskQueue::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  tasks_.clear();
  queued_.store(false, std::memory_order_relaxed);
}

void TaskQueue::wake_failed() {
  std::lock_guard lock(mutex_);
  wake_pending_ = false;
}

bool TaskQueue::closed() {
  std::lock_guard lock(mutex_);
  return closed_;
}

void TaskQueue::run_queued() noexcept {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(tasks_);
    queued_.store(false, std::memory_order_relaxed);
    // Cleared under the same lock as the swap, so a push that misses this batch asks for a new
    // wake-up.
    wake_pending_ = false;
  }
  for (auto& task : batch) {
    if (closed()) return;
    try {
      task();
    } catch (...) {
    }
  }
}

bool TaskQueue::wait_for_task(std::chrono::microseconds bound) const noexcept {
  const auto until = std::chrono::steady_clock::now() + bound;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (queued_.load(std::memory_order_acquire)) return true;
      cpu_relax();
    }
    if (std::chrono::steady_clock::now() >= until) return queued_.load(std::memory_order_acquire);
    // The worker being waited for may need this core.
    std::this_thread::yield();
  }
}

}  // namespace qovra
