#pragma once
// In-memory doubles of the platform seam. The thread that creates a
// ManualUi is its UI thread; it runs posted work only inside run_until(), so
// a test decides when the "loop" turns.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/shell_opener.hpp"
#include "host/ui_dispatcher.hpp"
#include "host/window_host.hpp"

namespace qovra::testing {

class ManualUi : public UiDispatcher {
 public:
  bool post(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    tasks_.push_back(std::move(task));
    cv_.notify_all();
    return true;
  }
  bool is_ui_thread() const override { return std::this_thread::get_id() == ui_thread_; }
  void await_lone_reply() override { ++lone_reply_waits; }

  // Times a delivery ended waiting for a lone reply.
  int lone_reply_waits = 0;

  // UI thread. Runs posted tasks, waiting for more, until `done()` holds.
  // Returns false when `timeout` passes first.
  bool run_until(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      run_pending();
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      // Workers may finish without posting anything, so look again soon
      // even when no task arrives.
      std::unique_lock lock(mutex_);
      cv_.wait_until(lock,
                     std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(5)),
                     [&] { return !tasks_.empty(); });
    }
  }

  // UI thread. Runs what is queued now.
  void run_pending() {
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard lock(mutex_);
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

  // From now on post() refuses work, as a loop that is ending.
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    tasks_.clear();
  }

 private:
  std::thread::id ui_thread_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
  bool closed_ = false;
};

class FakeWindowHost : public WindowHost {
 public:
  explicit FakeWindowHost(std::string url = "https://chat.qovra.ai/") : url(std::move(url)) {}

  void evaluate_script(std::string script) override { scripts.push_back(std::move(script)); }
  std::string current_url() const override { return url; }
  QueryAnswer answer(WindowQuery query) const override {
    auto it = answers.find(query);
    return it != answers.end() ? it->second : QueryAnswer(false);
  }

  std::string url;
  std::vector<std::string> scripts;  // in evaluation order
  std::map<WindowQuery, QueryAnswer> answers;
};

class RecordingOpener : public ShellOpener {
 public:
  Result<void> open(const std::string& path, const std::optional<std::string>& program) override {
    std::lock_guard lock(mutex);
    calls.push_back({path, program});
    if (failure) return fail(*failure);
    return {};
  }
  struct Call {
    std::string path;
    std::optional<std::string> program;
  };
  std::mutex mutex;
  std::vector<Call> calls;
  std::optional<std::string> failure;  // error text to fail with
};

}  // namespace qovra::testing
