#pragma once
// The shared pool that runs built-in module calls. Created lazily on the
// first task, one worker per logical processor.
//
// Waking a sleeping thread costs tens of microseconds on a virtual machine,
// more than most module calls take, so the pool wakes as few as it can. A
// task finds an awake worker without any wake-up; otherwise the worker that
// slept last is woken. While calls come in a burst (tasks queued behind the
// one a worker takes, or one soon after another), a worker that runs out
// looks for more for a short while before it sleeps; between lone calls
// the last worker awake looks for the next one for about a page round trip
// where the machine has cores to spare, else it sleeps at once.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qovra {

class WorkerPool {
 public:
  WorkerPool();
  ~WorkerPool();  // waits until every submitted task has run
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Any thread. Runs `task` on a worker; what it throws is dropped.
  void submit(std::function<void()> task);
  // True once the first task has created the threads.
  bool started() const;

 private:
  struct Worker {
    std::condition_variable wake;
    bool woken = false;  // guarded by the pool's mutex
  };

  void start();  // under mutex_
  void work(Worker& self) noexcept;
  // Without the lock: true once a task is queued or the pool stops, false
  // when `time` is over.
  bool search(std::chrono::microseconds time) const noexcept;

  mutable std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<Worker*> sleeping_;  // the last to fall asleep at the back
  std::size_t searching_ = 0;      // awake workers without a task, and those woken
  bool stopping_ = false;
  // Copies of tasks_.size() and stopping_ that searching workers read
  // without the lock.
  std::atomic<std::size_t> queued_ = 0;
  std::atomic<bool> stop_seen_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace qovra
