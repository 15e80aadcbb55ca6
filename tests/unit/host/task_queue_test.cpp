/*
 * Checks the queue that carries tasks to a loop: push says whether the loop must be woken,
 * run_queued runs what is waiting, and close drops the rest. While one wake-up is on its way
 * further pushes ask for none, so a caller that cannot deliver it has to say so with wake_failed.
 */
#include "host/task_queue.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace qovra {
namespace {

TEST(TaskQueue, RunsInHandOverOrderAndAsksForOneWakeUpPerBatch) {
  TaskQueue queue;
  std::vector<int> ran;
  EXPECT_EQ(queue.push([&] { ran.push_back(1); }), TaskQueue::Pushed::WakeLoop);
  EXPECT_EQ(queue.push([&] { ran.push_back(2); }), TaskQueue::Pushed::Queued);
  // Pushed while the batch runs: it waits for the next wake-up.
  EXPECT_EQ(queue.push([&] {
    ran.push_back(3);
    // The running batch has used up its wake-up, so this push must ask for a new one.
    EXPECT_EQ(queue.push([&] { ran.push_back(4); }), TaskQueue::Pushed::WakeLoop);
  }),
            TaskQueue::Pushed::Queued);
  queue.run_queued();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  queue.run_queued();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
}

TEST(TaskQueue, AFailingTaskDoesNotStopTheOthers) {
  TaskQueue queue;
  int ran = 0;
  queue.push([] { throw std::runtime_error("lost"); });
  queue.push([&] { ++ran; });
  queue.run_queued();
  EXPECT_EQ(ran, 1);
}

TEST(TaskQueue, ClosedRefusesAndDropsEvenMidBatch) {
  TaskQueue queue;
  int ran = 0;
  // Here close is called from inside run_queued, so it must not wait for the run to end.
  queue.push([&] { queue.close(); });
  queue.push([&] { ++ran; });
  queue.run_queued();
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(queue.push([&] { ++ran; }), TaskQueue::Pushed::Refused);
  queue.run_queued();
  EXPECT_EQ(ran, 0);
}

TEST(TaskQueue, AFailedWakeUpIsAskedForAgain) {
  TaskQueue queue;
  EXPECT_EQ(queue.push([] {}), TaskQueue::Pushed::WakeLoop);
  // Without this the second push would answer Queued, and nothing would come to run either task.
  queue.wake_failed();
  EXPECT_EQ(queue.push([] {}), TaskQueue::Pushed::WakeLoop);
}

TEST(TaskQueue, AWaitEndsWhenAnotherThreadQueuesATaskOrWhenItsBoundPasses) {
  TaskQueue queue;
  EXPECT_FALSE(queue.wait_for_task(std::chrono::microseconds(200)));
  std::thread worker([&] { queue.push([] {}); });
  // Bounded far beyond the push, so only a wait that misses the task fails.
  EXPECT_TRUE(queue.wait_for_task(std::chrono::seconds(10)));
  // The wait may end before the thread does, and the thread uses the queue, so it is joined before
  // the queue goes.
  worker.join();
  queue.run_queued();
  EXPECT_FALSE(queue.wait_for_task(std::chrono::microseconds(200))) << "the run took the task";
}

}  // namespace
}  // namespace qovra
