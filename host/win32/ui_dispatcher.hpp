#pragma once
// The UI thread's dispatcher: tasks queue under a lock and a hidden
// message-only window, owned by the UI thread, runs them when its wake-up
// message arrives. A window rather than the thread's queue, so tasks still
// run inside modal move and size loops and inside the web view's nested
// wait.

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

#include "base/error.hpp"
#include "host/ui_dispatcher.hpp"
#include "host/win32/unique_hwnd.hpp"

namespace qovra::win32 {

class MessageWindowDispatcher final : public UiDispatcher {
 public:
  // On the UI thread: creates the target window.
  static Result<std::unique_ptr<MessageWindowDispatcher>> create();
  ~MessageWindowDispatcher() override;
  MessageWindowDispatcher(const MessageWindowDispatcher&) = delete;
  MessageWindowDispatcher& operator=(const MessageWindowDispatcher&) = delete;
  MessageWindowDispatcher(MessageWindowDispatcher&&) = delete;
  MessageWindowDispatcher& operator=(MessageWindowDispatcher&&) = delete;

  bool post(std::function<void()> task) override;
  bool is_ui_thread() const override;

  // Any thread. Drops what is queued and refuses every later post.
  void close();

  // The target window, for input registrations that need one.
  HWND window() const noexcept { return window_.get(); }

 private:
  MessageWindowDispatcher();
  void run_queued() noexcept;
  static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

  const DWORD thread_id_;
  UniqueHwnd window_;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool wake_posted_ = false;
  bool closed_ = false;
};

}  // namespace qovra::win32
