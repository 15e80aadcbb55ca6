/*
 * Checks the registry of windows, the way a window passes scripts to its host, and the registry of
 * listeners. ManualUi stands for the UI thread's loop: work posted from another thread waits there
 * until the test runs it, which makes the moment of each hand-over visible. FakeWindowHost records
 * the scripts that arrive.
 */
#include "host/window_registry.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "support/fake_host.hpp"

namespace qovra {
namespace {

using testing::FakeWindowHost;
using testing::ManualUi;

TEST(WindowRegistry, LabelsAreUniqueAndRemovalReportsTheLastWindow) {
  ManualUi ui;
  FakeWindowHost a, b;
  WindowRegistry registry;
  EXPECT_TRUE(registry.add(std::make_shared<Window>("main", ui, &a)));
  EXPECT_FALSE(registry.add(std::make_shared<Window>("main", ui, &b)));
  EXPECT_TRUE(registry.add(std::make_shared<Window>("other", ui, &b)));
  EXPECT_EQ(registry.labels(), (std::vector<std::string>{"main", "other"}));

  // This reference keeps the window alive after the registry lets go of it, so its host can still
  // be examined.
  auto main = registry.find("main");
  // False means that windows remain; removing the last one, below, gives true.
  EXPECT_FALSE(registry.remove("main"));
  EXPECT_EQ(main->host(), nullptr) << "a removed window is detached from its host";
  EXPECT_EQ(registry.find("main"), nullptr);
  EXPECT_TRUE(registry.remove("other"));
  EXPECT_TRUE(registry.empty());
}

TEST(Window, ScriptsFromWorkersRunOnTheUiThreadInHandOverOrder) {
  ManualUi ui;
  FakeWindowHost host;
  auto window = std::make_shared<Window>("main", ui, &host);

  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(window->evaluate_script(std::to_string(i)));
  });
  worker.join();
  EXPECT_TRUE(host.scripts.empty()) << "nothing runs before the loop turns";
  ASSERT_TRUE(ui.run_until([&] { return host.scripts.size() == 100; }));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(host.scripts[i], std::to_string(i));
}

TEST(Window, ScriptsAreNotHandedOverOnceTheWindowOrTheLoopIsGone) {
  ManualUi ui;
  FakeWindowHost host;
  auto window = std::make_shared<Window>("main", ui, &host);

  EXPECT_TRUE(window->evaluate_script("now"));  // on the UI thread: at once
  EXPECT_EQ(host.scripts, std::vector<std::string>{"now"});

  // The worker's script is accepted and queued while the window is still attached. Detaching
  // before the loop runs means the queued work finds no host.
  std::thread([&] { EXPECT_TRUE(window->evaluate_script("late")); }).join();
  window->detach();
  ui.run_pending();
  EXPECT_EQ(host.scripts.size(), 1u) << "a script for a closed window is dropped";
  EXPECT_FALSE(window->evaluate_script("after close"));

  ui.close();
  // Starts as true so that the false expected below can only come from the call on the worker
  // thread.
  bool handed_over = true;
  std::thread([&] { handed_over = window->evaluate_script("x"); }).join();
  EXPECT_FALSE(handed_over);
}

TEST(ListenerRegistry, RemovingAnIdDropsItFromTheFirstKeyThatHoldsIt) {
  ListenerRegistry registry;
  ListenerKey any{std::nullopt, "host://resize"};
  ListenerKey main{"main", "host://resize"};
  registry.add(any, 7);
  registry.add(main, 7);
  registry.add(main, 8);

  // Id 7 is held by both keys. One call takes it from the key without a label and leaves the
  // labelled key alone, so a second call is needed further down.
  registry.remove(7);
  EXPECT_FALSE(registry.has(any)) << "the emptied key is gone";
  EXPECT_TRUE(registry.has(main));
  registry.remove(8);
  EXPECT_TRUE(registry.has(main)) << "id 7 still holds the labelled key";
  registry.remove(7);
  EXPECT_FALSE(registry.has(main));
  registry.remove(12345);  // unknown: nothing changes
}

}  // namespace
}  // namespace qovra
