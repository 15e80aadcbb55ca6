#pragma once
// The one way for other threads to reach the UI thread.

#include <functional>

namespace qovra {

class UiDispatcher {
 public:
  virtual ~UiDispatcher() = default;

  // Any thread. Queues `task` to run on the UI thread after every task posted
  // before it. Returns false, dropping the task, once the loop takes no more
  // work (it is ending).
  virtual bool post(std::function<void()> task) = 0;

  // Any thread. True on the UI thread.
  virtual bool is_ui_thread() const = 0;

  // UI thread, at the end of the page's delivery. The one call on its way
  // went to a worker and its reply is due within microseconds: a loop that
  // stays awake that long takes it without the wake-up from sleep, which on
  // a virtual machine costs more than the call. Without such a loop, nothing.
  virtual void await_lone_reply() {}
};

}  // namespace qovra
