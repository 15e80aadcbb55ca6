#include "host/win32/ui_dispatcher.hpp"

#include "host/win32/system_error.hpp"

namespace qovra::win32 {

namespace {

constexpr wchar_t kClassName[] = L"QovraChat Run Loop";
constexpr UINT kWake = WM_APP + 1;

}  // namespace

MessageWindowDispatcher::MessageWindowDispatcher() : thread_id_(GetCurrentThreadId()) {}

Result<std::unique_ptr<MessageWindowDispatcher>> MessageWindowDispatcher::create() {
  std::unique_ptr<MessageWindowDispatcher> dispatcher(new MessageWindowDispatcher());
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &MessageWindowDispatcher::window_proc;
  window_class.hInstance = instance;
  window_class.lpszClassName = kClassName;
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return Unexpected(win32_failure("the run loop's window class cannot be registered", GetLastError()));
  HWND window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  if (window == nullptr)
    return Unexpected(win32_failure("the run loop's window cannot be created", GetLastError()));
  dispatcher->window_.reset(window);
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(dispatcher.get()));
  return dispatcher;
}

MessageWindowDispatcher::~MessageWindowDispatcher() {
  close();
  if (window_) SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
}

bool MessageWindowDispatcher::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  tasks_.push_back(std::move(task));
  // One wake-up per batch: the queue of tasks keeps the order, and the
  // thread's message queue cannot fill up with them.
  if (!wake_posted_) wake_posted_ = PostMessageW(window_.get(), kWake, 0, 0) != FALSE;
  return true;
}

bool MessageWindowDispatcher::is_ui_thread() const { return GetCurrentThreadId() == thread_id_; }

void MessageWindowDispatcher::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  tasks_.clear();
}

void MessageWindowDispatcher::run_queued() noexcept {
  // Tasks posted while these run wait for the next wake-up, so window
  // messages are not starved by a busy worker.
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(tasks_);
    wake_posted_ = false;
  }
  for (auto& task : batch) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;
    }
    try {
      task();
    } catch (...) {
      // A failing task must not take the loop down.
    }
  }
}

LRESULT CALLBACK MessageWindowDispatcher::window_proc(HWND window, UINT message, WPARAM wparam,
                                                      LPARAM lparam) noexcept {
  if (message == kWake) {
    if (auto* self = reinterpret_cast<MessageWindowDispatcher*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
      self->run_queued();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace qovra::win32
