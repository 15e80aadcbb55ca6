// The module calls' pool: bursts from several threads, lone tasks after the
// workers went to sleep, and a task that throws.

#include "bridge/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace qovra {
namespace {

TEST(WorkerPool, EveryTaskOfSeveralThreadsRunsOnceOnAWorkerBeforeThePoolIsGone) {
  constexpr int kThreads = 4, kTasks = 5000;
  std::atomic<int> ran = 0;
  std::mutex mutex;
  std::set<int> seen;
  std::atomic<int> on_submitter = 0;
  {
    WorkerPool pool;
    EXPECT_FALSE(pool.started());
    std::vector<std::thread> submitters;
    for (int t = 0; t < kThreads; ++t) {
      submitters.emplace_back([&, t] {
        const auto self = std::this_thread::get_id();
        for (int i = 0; i < kTasks; ++i) {
          pool.submit([&, self, n = t * kTasks + i] {
            if (std::this_thread::get_id() == self) ++on_submitter;
            std::lock_guard lock(mutex);
            seen.insert(n);
            ++ran;
          });
        }
      });
    }
    for (auto& submitter : submitters) submitter.join();
    EXPECT_TRUE(pool.started());
  }
  EXPECT_EQ(ran, kThreads * kTasks);
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kTasks));
  EXPECT_EQ(on_submitter, 0);
}

TEST(WorkerPool, LoneTasksAfterABurstAndBetweenSleepsAllRun) {
  WorkerPool pool;
  std::atomic<int> burst = 0;
  std::promise<void> burst_done;
  for (int i = 0; i < 1000; ++i)
    pool.submit([&] {
      if (++burst == 1000) burst_done.set_value();
    });
  burst_done.get_future().wait();
  // One at a time, each waited for: the worker that ran the last one looks
  // for more or has gone to sleep, and must be found or woken either way.
  for (int i = 0; i < 300; ++i) {
    std::promise<void> done;
    pool.submit([&] { done.set_value(); });
    ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "task " << i;
  }
}

TEST(WorkerPool, ATaskThatThrowsLeavesTheWorkersRunning) {
  WorkerPool pool;
  for (int i = 0; i < 64; ++i) pool.submit([] { throw std::runtime_error("lost"); });
  std::promise<void> done;
  pool.submit([&] { done.set_value(); });
  EXPECT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

}  // namespace
}  // namespace qovra
