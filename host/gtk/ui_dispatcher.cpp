#include "host/gtk/ui_dispatcher.hpp"

#include "host/script_batch.hpp"

namespace qovra::gtk {

namespace {

gboolean dispatch_queue_source(GSource*, GSourceFunc callback, gpointer data) { return callback(data); }

// Ready while its ready time is 0: post() sets it so, the dispatch sets it
// back to "never" (-1) before draining.
GSourceFuncs queue_source_funcs = {nullptr, nullptr, dispatch_queue_source, nullptr, nullptr, nullptr};

}  // namespace

GlibUiDispatcher::GlibUiDispatcher() : source_(g_source_new(&queue_source_funcs, sizeof(GSource))) {
  g_source_set_ready_time(source_, -1);
  g_source_set_callback(source_, &GlibUiDispatcher::on_ready, this, nullptr);
  g_source_attach(source_, nullptr);
}

gboolean GlibUiDispatcher::on_ready(gpointer data) noexcept {
  auto* self = static_cast<GlibUiDispatcher*>(data);
  g_source_set_ready_time(self->source_, -1);
  // Replies finished by the workers meanwhile reach each page together.
  ScriptBatch scripts;
  self->tasks_.run_queued();
  return G_SOURCE_CONTINUE;
}

GlibUiDispatcher::~GlibUiDispatcher() {
  close();
  g_source_destroy(source_);
  g_source_unref(source_);
}

bool GlibUiDispatcher::post(std::function<void()> task) {
  TaskQueue::Pushed pushed = tasks_.push(std::move(task));
  if (pushed == TaskQueue::Pushed::Refused) return false;
  // Thread-safe, and wakes the context when it sleeps in poll.
  if (pushed == TaskQueue::Pushed::WakeLoop) g_source_set_ready_time(source_, 0);
  return true;
}

void GlibUiDispatcher::await_lone_reply() {
  // The reply's post() has already made the queue's source ready: the loop
  // runs it next, without sleeping in poll. Longer than a worker's wake-up
  // and a short command, short enough that a long command costs nothing
  // worth a thought.
  tasks_.wait_for_task(std::chrono::microseconds(150));
}

void GlibUiDispatcher::close() { tasks_.close(); }

}  // namespace qovra::gtk
