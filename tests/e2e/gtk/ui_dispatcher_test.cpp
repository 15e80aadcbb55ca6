// The UI thread's queue on a real GLib main loop.

#include "host/gtk/ui_dispatcher.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace qovra::gtk {
namespace {

// Runs the default main context until `done` holds; false after `limit`
// iterations without it (a lost wake-up would end there).
template <class Done>
bool iterate_until(Done done, int limit = 100000) {
  for (int i = 0; i < limit && !done(); ++i) g_main_context_iteration(nullptr, TRUE);
  return done();
}

TEST(GlibUiDispatcher, TasksFromManyThreadsRunOnTheUiThreadInTheOrderEachWasPosted) {
  GlibUiDispatcher ui;
  constexpr int kThreads = 4;
  constexpr int kTasks = 2000;
  // One list per posting thread, because the order between threads is not fixed. These lists and
  // the plain counter are touched by the tasks alone until the loop ends; the atomic counter
  // records any task that ran off the UI thread.
  std::vector<std::vector<int>> seen(kThreads);
  std::atomic<int> off_thread = 0;
  int ran = 0;

  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      EXPECT_FALSE(ui.is_ui_thread());
      for (int i = 0; i < kTasks; ++i) {
        EXPECT_TRUE(ui.post([&, t, i] {
          if (!ui.is_ui_thread()) ++off_thread;
          seen[t].push_back(i);
          ++ran;
        }));
      }
    });
  }
  // Drains while the workers may still be posting, until all 4 * 2000 = 8000 tasks have run.
  EXPECT_TRUE(iterate_until([&] { return ran == kThreads * kTasks; }));
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(off_thread, 0);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kTasks));
    for (int i = 0; i < kTasks; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
  }
}

TEST(GlibUiDispatcher, ATaskPostedWhileTheQueueDrainsRunsAfterIt) {
  GlibUiDispatcher ui;
  std::vector<int> order;
  ui.post([&] {
    order.push_back(1);
    // By the time this is posted, from inside the first task, 2 is already queued, so 3 lands
    // behind it.
    ui.post([&] { order.push_back(3); });
  });
  ui.post([&] { order.push_back(2); });
  EXPECT_TRUE(iterate_until([&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(GlibUiDispatcher, AClosedLoopRefusesWorkAndDropsWhatWasQueued) {
  GlibUiDispatcher ui;
  bool ran = false;
  EXPECT_TRUE(ui.post([&] { ran = true; }));
  ui.close();
  EXPECT_FALSE(ui.post([&] { ran = true; }));
  // Iterates without blocking until nothing more is dispatched, so a task that outlived the close
  // would get its chance to set the flag.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace qovra::gtk
