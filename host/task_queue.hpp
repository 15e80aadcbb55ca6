#pragma once
// The tasks other threads hand to the UI thread, in hand-over order: the
// part of a UI dispatcher that both platform layers share. The platform's
// dispatcher wakes its loop when push() asks it to and calls run_queued()
// there.

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>

namespace qovra {

class TaskQueue {
 public:
  enum class Pushed {
    Refused,   // closed: the task is dropped
    Queued,    // a wake-up is already on its way
    WakeLoop,  // the first task since the last run: wake the loop
  };

  // Any thread.
  Pushed push(std::function<void()> task);
  // Any thread. Drops what is queued and refuses every later push.
  void close();
  // Any thread. The loop could not be woken: the next push asks again.
  void wake_failed();

  // UI thread. Runs the tasks queued so far, in order, each guarded: a
  // failing task does not take the loop down, and its caller learns
  // nothing, like a script evaluated in a closed page. Tasks pushed
  // meanwhile wait for the next run, so window events are not starved by a
  // busy worker. Stops at once when the queue is closed.
  void run_queued() noexcept;

  // UI thread. Spins until a task is queued or `bound` has passed; true
  // when one is. For a reply due in microseconds, which would otherwise
  // cost a sleeping loop's wake-up.
  bool wait_for_task(std::chrono::microseconds bound) const noexcept;

 private:
  bool closed();

  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  std::atomic<bool> queued_ = false;  // !tasks_.empty(), read without the lock
  bool wake_pending_ = false;
  bool closed_ = false;
};

}  // namespace qovra
