#pragma once
// The shared pool that runs built-in module calls. Created lazily on the
// first task, one worker per logical processor.

#include <functional>
#include <memory>
#include <mutex>

namespace boost::asio {
class thread_pool;
}

namespace qovra {

class WorkerPool {
 public:
  WorkerPool();
  ~WorkerPool();  // waits until every submitted task has run
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Any thread. Runs `task` on a worker.
  void submit(std::function<void()> task);
  // True once the first task has created the threads.
  bool started() const;

 private:
  mutable std::mutex mutex_;
  std::unique_ptr<boost::asio::thread_pool> pool_;
};

}  // namespace qovra
