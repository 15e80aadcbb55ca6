/*
 * Runs posted tasks one at a time on the thread that owns a hidden message-only window. post
 * stores a task under the mutex and sends the window a message; window_proc answers each such
 * message by running the oldest task. The same window hands WM_COPYDATA text to the command
 * handler, or logs it if none is set. The owner thread must pump messages, or nothing runs.
 */
#include "ui_queue.hpp"

#include "recorder.hpp"

namespace qovra::wv2 {

namespace {
constexpr UINT run_task = WM_APP + 0x51;
constexpr wchar_t class_name[] = L"QovraWebView2Stub";

// Looks the module up by an address inside it, because a null name would give the program's own
// module instead of this DLL. The reference count is unchanged, so nothing needs freeing.
HINSTANCE this_module() {
  HMODULE m = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&this_module), &m);
  return m;
}
}  // namespace

UiQueue* UiQueue::for_this_thread() noexcept {
  // One queue per creating thread, kept for the life of the process: tasks
  // may still be queued when the program releases its last object.
  thread_local UiQueue* queue = nullptr;
  try {
    if (!queue) queue = new UiQueue();
  } catch (...) {
    return nullptr;
  }
  return queue;
}

UiQueue::UiQueue() : thread_(GetCurrentThreadId()) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = window_proc;
  wc.hInstance = this_module();
  wc.lpszClassName = class_name;
  RegisterClassExW(&wc);  // fails harmlessly when a second thread registers again
  // Passing this lets window_proc find the queue during WM_NCCREATE.
  hwnd_ = CreateWindowExW(0, class_name, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
}

UiQueue::~UiQueue() {
  if (hwnd_) DestroyWindow(hwnd_);
}

void UiQueue::post(std::function<void()> task) noexcept {
  try {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    PostMessageW(hwnd_, run_task, 0, 0);
  } catch (...) {
  }
}

void UiQueue::run_one() noexcept {
  std::function<void()> task;
  {
    std::lock_guard lock(mutex_);
    if (tasks_.empty()) return;
    // The task is moved out and the lock released before it runs, since a task may itself call
    // post, which takes the same mutex.
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  try {
    task();
  } catch (...) {
  }
}

LRESULT CALLBACK UiQueue::window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  try {
    if (msg == WM_NCCREATE) {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    // Null for messages that arrive before WM_NCCREATE; those go to DefWindowProcW.
    auto* self = reinterpret_cast<UiQueue*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && msg == run_task) {
      self->run_one();
      return 0;
    }
    if (self && msg == WM_COPYDATA) {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lp);
      // Copied by length: the sender's buffer is valid only during this message and need not end
      // in a null.
      std::string text(static_cast<const char*>(data->lpData), data->cbData);
      if (self->command_) {
        self->command_(text);
      } else {
        record_event("command-ignored", {{"command", text}});
      }
      return TRUE;
    }
  } catch (...) {
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace qovra::wv2
