// The network watch under Wine: the real registration with the system and
// the real UI thread's dispatcher. Wine 8 accepts the registration and
// never notifies, so the system's thread is played by a thread of the
// test calling what the notification calls.

#include "host/win32/network_watch.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host/win32/ui_dispatcher.hpp"

namespace qovra::win32 {
namespace {

class NetworkWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = MessageWindowDispatcher::create();
    ASSERT_TRUE(made) << made.error().describe();
    ui_ = std::move(*made);
  }

  // Runs the UI thread's loop until everything posted so far has run.
  bool settle() {
    bool done = false;
    if (!ui_->post([&done] { done = true; })) return false;
    const DWORD until = GetTickCount() + 10000;
    while (!done && GetTickCount() < until) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      if (!done) MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return done;
  }

  // A notification as the system gives it: on a thread of its own.
  static void notify_from_elsewhere(NetworkWatch& watch) {
    std::thread system([&watch] { watch.interface_changed(); });
    system.join();
  }

  std::unique_ptr<MessageWindowDispatcher> ui_;
};

TEST_F(NetworkWatchTest, RegistersWithTheSystemAndCancelsWhenItGoes) {
  int backs = 0;
  auto watch = NetworkWatch::start(*ui_, [&backs] { ++backs; });
  ASSERT_TRUE(watch) << watch.error().describe();
  ASSERT_TRUE(settle());
  watch->reset();
  ASSERT_TRUE(settle());
  EXPECT_EQ(backs, 0) << "nothing changed, nothing came back";
  std::printf("the machine has a network: %s\n", NetworkWatch::has_network() ? "yes" : "no");
}

TEST_F(NetworkWatchTest, OnlyAReturnAfterALossComesBackAndOnTheUiThread) {
  std::atomic<bool> connected = true;
  std::vector<DWORD> back_threads;
  auto watch = NetworkWatch::start(*ui_, [&] { back_threads.push_back(GetCurrentThreadId()); },
                                   [&connected] { return connected.load(); });
  ASSERT_TRUE(watch) << watch.error().describe();
  struct Step {
    bool connected;
    std::size_t backs;  // after this change
  };
  const Step steps[] = {
      {true, 0},   // another interface changed while connected
      {false, 0},  // lost
      {false, 0},  // still lost
      {true, 1},   // back
      {true, 1},   // more changes while connected
      {false, 1},  // a flap
      {true, 2},   // back again
  };
  int n = 0;
  for (const auto& step : steps) {
    connected = step.connected;
    notify_from_elsewhere(**watch);
    ASSERT_TRUE(settle());
    EXPECT_EQ(back_threads.size(), step.backs) << "after change " << n;
    ++n;
  }
  for (DWORD thread : back_threads) EXPECT_EQ(thread, GetCurrentThreadId());
}

TEST_F(NetworkWatchTest, AStartWithoutNetworkComesBackAtTheFirstConnection) {
  std::atomic<bool> connected = false;
  int backs = 0;
  auto watch = NetworkWatch::start(*ui_, [&backs] { ++backs; }, [&connected] { return connected.load(); });
  ASSERT_TRUE(watch) << watch.error().describe();
  connected = true;
  notify_from_elsewhere(**watch);
  ASSERT_TRUE(settle());
  EXPECT_EQ(backs, 1);
}

TEST_F(NetworkWatchTest, AReadingQueuedBeforeTheWatchWentDoesNothing) {
  std::atomic<bool> connected = false;
  int backs = 0;
  auto watch = NetworkWatch::start(*ui_, [&backs] { ++backs; }, [&connected] { return connected.load(); });
  ASSERT_TRUE(watch) << watch.error().describe();
  connected = true;
  notify_from_elsewhere(**watch);  // queued, not yet run
  watch->reset();
  ASSERT_TRUE(settle());
  EXPECT_EQ(backs, 0);
}

}  // namespace
}  // namespace qovra::win32
