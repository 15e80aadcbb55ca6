/*
 * A mutex-guarded queue in which one flag makes a burst of pushes ask for a single wake-up, until
 * run_queued() takes the whole batch and clears it.
 */
#include "host/task_queue.hpp"

namespace qovra {

TaskQueue::Pushed TaskQueue::push(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (closed_) return Pushed::Refused;
  tasks_.push_back(std::move(task));
  if (wake_pending_) return Pushed::Queued;
  wake_pending_ = true;
  return Pushed::WakeLoop;
}

void TaskQueue::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  tasks_.clear();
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
    // Swapped out so that tasks run without the lock and may themselves call push() or close().
    batch.swap(tasks_);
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

}  // namespace qovra
