#pragma once
// The runtime's way back into the program: a message-only window of class
// "QovraWebView2Stub" made on the thread that created the environment. Every
// completion and event is a task posted to it, so it runs inside the
// program's own message loop, never inside the call that caused it and
// never on another thread. Its WM_COPYDATA carries a test's commands.

#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "webview2.hpp"

namespace qovra::wv2 {

class UiQueue {
 public:
  using Command = std::function<void(const std::string& utf8_json)>;

  // The queue of the calling thread, made on first use there.
  static UiQueue* for_this_thread() noexcept;
  ~UiQueue();
  UiQueue(const UiQueue&) = delete;
  UiQueue& operator=(const UiQueue&) = delete;

  // Any thread may post; the task runs on the owner thread.
  void post(std::function<void()> task) noexcept;
  // Commands arrive on the owner thread; the handler posts their effect.
  void on_command(Command handler) { command_ = std::move(handler); }
  DWORD owner_thread() const noexcept { return thread_; }
  bool on_owner_thread() const noexcept { return GetCurrentThreadId() == thread_; }
  HWND window() const noexcept { return hwnd_; }

 private:
  UiQueue();
  static LRESULT CALLBACK window_proc(HWND, UINT, WPARAM, LPARAM) noexcept;
  void run_one() noexcept;

  DWORD thread_;
  HWND hwnd_ = nullptr;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  Command command_;
};

}  // namespace qovra::wv2
