/*
 * Runs tasks on the thread that created the dispatcher, by way of a message-only window. Posting
 * puts a task in the queue and sends a wake-up message only when the queue asks for one; the
 * window procedure then finds the dispatcher through the window's user data and runs what is
 * queued. Creation has to happen on the UI thread, because a window's messages are delivered to
 * the thread that created it.
 */
#include "host/win32/ui_dispatcher.hpp"

#include "host/script_batch.hpp"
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
  // The class outlives any one dispatcher, so finding it already registered is not a failure.
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return Unexpected(win32_failure("the run loop's window class cannot be registered", GetLastError()));
  HWND window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  if (window == nullptr)
    return Unexpected(win32_failure("the run loop's window cannot be created", GetLastError()));
  dispatcher->window_.reset(window);
  // The user data is set only once the window exists; until then a wake-up would find null and do
  // nothing.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(dispatcher.get()));
  return dispatcher;
}

MessageWindowDispatcher::~MessageWindowDispatcher() {
  close();
  // The window is destroyed after this body, with the member that owns it. Clearing the pointer
  // first keeps the window procedure from reaching a dispatcher that is going away.
  if (window_) SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
}

bool MessageWindowDispatcher::post(std::function<void()> task) {
  // Only a refused task makes the result false. If the wake-up cannot be posted, the task still
  // counts as accepted and the queue is told through wake_failed.
  TaskQueue::Pushed pushed = tasks_.push(std::move(task));
  if (pushed == TaskQueue::Pushed::Refused) return false;
  // One wake-up per batch, so the thread's message queue cannot fill up.
  if (pushed == TaskQueue::Pushed::WakeLoop && !PostMessageW(window_.get(), kWake, 0, 0)) tasks_.wake_failed();
  return true;
}

bool MessageWindowDispatcher::is_ui_thread() const { return GetCurrentThreadId() == thread_id_; }

void MessageWindowDispatcher::close() { tasks_.close(); }

LRESULT CALLBACK MessageWindowDispatcher::window_proc(HWND window, UINT message, WPARAM wparam,
                                                      LPARAM lparam) noexcept {
  if (message == kWake) {
    if (auto* self = reinterpret_cast<MessageWindowDispatcher*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
      // Replies finished by the workers meanwhile reach each page together.
      ScriptBatch scripts;
      self->tasks_.run_queued();
    }
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace qovra::win32
