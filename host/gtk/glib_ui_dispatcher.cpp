#include "host/gtk/glib_ui_dispatcher.hpp"

#include "host/gtk/script_batch.hpp"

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
  self->run_queued();
  return G_SOURCE_CONTINUE;
}

GlibUiDispatcher::~GlibUiDispatcher() {
  close();
  g_source_destroy(source_);
  g_source_unref(source_);
}

bool GlibUiDispatcher::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    tasks_.push_back(std::move(task));
    // One wake-up per drain: a task posted before the drain takes the queue
    // goes with the tasks already there. Each wake-up takes the context's
    // lock and writes to its wake-up descriptor.
    if (signalled_) return true;
    signalled_ = true;
  }
  // Thread-safe, and wakes the context when it sleeps in poll.
  g_source_set_ready_time(source_, 0);
  return true;
}

void GlibUiDispatcher::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  tasks_.clear();
}

void GlibUiDispatcher::run_queued() noexcept {
  // Tasks posted while these run wait for the next dispatch, so window
  // events are not starved by a busy worker.
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(tasks_);
    signalled_ = false;
  }
  // Replies finished by the workers meanwhile reach each page together.
  ScriptBatch scripts;
  for (auto& task : batch) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;
    }
    try {
      task();
    } catch (...) {
      // A failing task must not take the loop down; its caller learns
      // nothing, like a script evaluated in a closed page.
    }
  }
}

}  // namespace qovra::gtk
