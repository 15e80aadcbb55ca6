#pragma once
// The UI thread's one queue: tasks posted from any thread run on the GLib
// main context of the thread that created the dispatcher, in order of
// arrival, between window events.

#include <glib.h>

#include <functional>
#include <thread>

#include "host/task_queue.hpp"
#include "host/ui_dispatcher.hpp"

namespace qovra::gtk {

class GlibUiDispatcher final : public UiDispatcher {
 public:
  // UI thread. Attaches the queue's source to the default main context.
  GlibUiDispatcher();
  ~GlibUiDispatcher() override;
  GlibUiDispatcher(const GlibUiDispatcher&) = delete;
  GlibUiDispatcher& operator=(const GlibUiDispatcher&) = delete;

  bool post(std::function<void()> task) override;
  bool is_ui_thread() const override { return std::this_thread::get_id() == ui_thread_; }
  void await_lone_reply() override;

  // Any thread. From now on post() refuses work; queued tasks are dropped.
  void close();

 private:
  static gboolean on_ready(gpointer self) noexcept;

  const std::thread::id ui_thread_ = std::this_thread::get_id();
  TaskQueue tasks_;
  GSource* source_ = nullptr;
};

}  // namespace qovra::gtk
