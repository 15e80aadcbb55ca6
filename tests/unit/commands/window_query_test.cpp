/*
 * Checks how window queries travel from a worker thread to the UI loop and back as JSON. A worker
 * runs the task, which posts the query to the loop and waits, while the test thread turns the loop
 * until the worker's future is ready. The answers come from values that a test puts into a fake
 * host beforehand. Other tests cut this path at different points, with an unknown label, a closed
 * loop, a removed window or a dropped queue, and check that the waiting side gets an error instead
 * of blocking.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "call_fixture.hpp"
#include "commands/window/window_module.hpp"

namespace qovra {
namespace {

using namespace std::chrono_literals;
using testing::CallFixture;
using testing::FakeWindowHost;

// This thread plays the UI loop; each query runs on a worker as in the pool.
class WindowQueries : public ::testing::Test {
 protected:
  ModuleTask read(const char* message) {
    auto task = read_window_command(Json::parse(message));
    EXPECT_TRUE(task) << message << ": " << (task ? "" : task.error());
    return task ? *task : ModuleTask();
  }

  std::future<Result<Json>> start(const char* message) {
    auto promise = std::make_shared<std::promise<Result<Json>>>();
    auto answer = promise->get_future();
    // The message is read here, on the calling thread, before the worker starts; the worker only
    // runs the finished task.
    workers_.emplace_back([this, promise, task = read(message)] {
      // The answer has to be set before the wake-up below. The other way round, the loop could
      // check the future too early and go back to waiting with nothing left to wake it.
      promise->set_value(fixture.run(task));
      fixture.ui.post([] {});  // wakes the loop to see the answer
    });
    return answer;
  }

  // Runs the query on a worker and turns the UI loop until it is settled.
  Result<Json> ask(const char* message) {
    // Waiting on the future right away would block for good, since the query is answered by the
    // loop that this thread has to turn.
    auto pending = start(message);
    EXPECT_TRUE(fixture.ui.run_until([&] { return pending.wait_for(0s) == std::future_status::ready; }));
    return pending.get();
  }

  std::string answer_text(const char* message) {
    auto answer = ask(message);
    if (!answer) return "error: " + answer.error().describe();
    return answer->dump();
  }

  CallFixture fixture;

 private:
  // Members are destroyed in reverse order of declaration and a jthread joins when destroyed, so
  // this has to stay below the fixture that the workers use.
  std::vector<std::jthread> workers_;  // joined before the fixture goes
};

TEST_F(WindowQueries, AnswersAreWrittenInTheRecordsKeyOrder) {
  auto& answers = fixture.main_host.answers;
  answers[WindowQuery::InnerSize] = PhysicalSize{1280, 800};
  answers[WindowQuery::OuterPosition] = PhysicalPosition{-8, -31};
  answers[WindowQuery::ScaleFactor] = 1.0;
  answers[WindowQuery::IsMaximized] = true;
  answers[WindowQuery::Title] = std::string("QovraChat");
  answers[WindowQuery::Theme] = Theme::Dark;
  // An empty optional becomes null as a whole, while the next entry is a monitor without a name,
  // where just "name" is null.
  answers[WindowQuery::CurrentMonitor] = std::optional<Monitor>();
  answers[WindowQuery::PrimaryMonitor] =
      std::optional<Monitor>(Monitor{std::nullopt, {2560, 1600}, {0, 0}, 1.5});
  answers[WindowQuery::AvailableMonitors] = std::vector<Monitor>{
      {"eDP-1", {2560, 1600}, {0, 0}, 1.5},
      {"HDMI-1", {1920, 1080}, {-1920, 200}, 1.0},
  };

  const std::pair<const char*, const char*> cases[] = {
      {"innerSize", R"({"width":1280,"height":800})"},
      {"outerPosition", R"({"x":-8,"y":-31})"},
      {"scaleFactor", "1.0"},
      {"isMaximized", "true"},
      {"title", R"("QovraChat")"},
      {"theme", R"("dark")"},
      {"currentMonitor", "null"},
      {"primaryMonitor",
       R"({"name":null,"size":{"width":2560,"height":1600},"position":{"x":0,"y":0},"scaleFactor":1.5})"},
      {"availableMonitors",
       R"([{"name":"eDP-1","size":{"width":2560,"height":1600},"position":{"x":0,"y":0},"scaleFactor":1.5},)"
       R"({"name":"HDMI-1","size":{"width":1920,"height":1080},"position":{"x":-1920,"y":200},"scaleFactor":1.0}])"},
  };
  for (const auto& [type, expected] : cases) {
    std::string message = R"({"cmd":"manage","data":{"cmd":{"type":")" + std::string(type) + R"("}}})";
    EXPECT_EQ(answer_text(message.c_str()), expected) << type;
  }
}

TEST_F(WindowQueries, LightThemeAndNoMonitors) {
  fixture.main_host.answers[WindowQuery::Theme] = Theme::Light;
  fixture.main_host.answers[WindowQuery::AvailableMonitors] = std::vector<Monitor>{};
  EXPECT_EQ(answer_text(R"({"cmd":"manage","data":{"cmd":{"type":"theme"}}})"), R"("light")");
  EXPECT_EQ(answer_text(R"({"cmd":"manage","data":{"cmd":{"type":"availableMonitors"}}})"), "[]");
}

TEST_F(WindowQueries, TheLabelChoosesTheWindowAndAnEmptyOneMeansTheCaller) {
  FakeWindowHost settings_host;
  fixture.windows.add(std::make_shared<Window>("settings", fixture.ui, &settings_host));
  // The two hosts have different titles, so the answer tells which window was asked.
  fixture.main_host.answers[WindowQuery::Title] = std::string("QovraChat");
  settings_host.answers[WindowQuery::Title] = std::string("Settings");

  EXPECT_EQ(answer_text(R"({"cmd":"manage","data":{"cmd":{"type":"title"}}})"), R"("QovraChat")");
  EXPECT_EQ(answer_text(R"({"cmd":"manage","data":{"label":"","cmd":{"type":"title"}}})"), R"("QovraChat")");
  EXPECT_EQ(answer_text(R"({"cmd":"manage","data":{"label":"main","cmd":{"type":"title"}}})"),
            R"("QovraChat")");
  EXPECT_EQ(answer_text(R"({"cmd":"manage","data":{"label":"settings","cmd":{"type":"title"}}})"),
            R"("Settings")");
}

TEST_F(WindowQueries, AnUnknownLabelFailsWithoutAskingTheUiThread) {
  // Run on the test thread with nobody turning the loop: a posted query would not be answered, so
  // getting this error back shows that the label is checked first.
  auto answer = fixture.run(read(R"({"cmd":"manage","data":{"label":"other","cmd":{"type":"title"}}})"));
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().describe(), "webview not found: invalid label or it was closed");
  // Labels are matched exactly.
  answer = fixture.run(read(R"({"cmd":"manage","data":{"label":"Main","cmd":{"type":"title"}}})"));
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().describe(), "webview not found: invalid label or it was closed");
}

TEST_F(WindowQueries, ALoopThatTakesNoMoreWorkCannotBeSentTheQuery) {
  // Here the post itself is refused, which gives the send error; a query that was accepted and
  // then lost gives the receive error of the next tests.
  fixture.ui.close();
  auto answer = fixture.run(read(R"({"cmd":"manage","data":{"cmd":{"type":"innerSize"}}})"));
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().text(), "runtime error");
  EXPECT_EQ(answer.error().describe(), "runtime error: failed to send message to the webview");
}

TEST_F(WindowQueries, AWindowGoneBeforeTheUiThreadAnswersLeavesTheQueryUnanswered) {
  // Whether or not the worker has posted by the time the window is removed, the query is not run
  // before run_until below, so it meets a detached host.
  auto pending = start(R"({"cmd":"manage","data":{"cmd":{"type":"innerSize"}}})");
  fixture.windows.remove("main");  // detaches the host, as a destroyed window does
  ASSERT_TRUE(fixture.ui.run_until([&] { return pending.wait_for(0s) == std::future_status::ready; }));
  auto answer = pending.get();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().describe(), "runtime error: failed to receive message from webview");
}

// Forwards to the test's loop and tells the test when a query is queued.
class ObservedUi : public UiDispatcher {
 public:
  explicit ObservedUi(UiDispatcher& loop) : loop_(loop) {}
  bool post(std::function<void()> task) override {
    bool posted = loop_.post(std::move(task));
    // Signalled after the post, so that the query is already in the queue when the test goes on. A
    // promise can be set once, so one such object serves a single post.
    queued.set_value();
    return posted;
  }
  bool is_ui_thread() const override { return loop_.is_ui_thread(); }
  std::promise<void> queued;

 private:
  UiDispatcher& loop_;
};

TEST_F(WindowQueries, ALoopEndingWithTheQueryQueuedLeavesItUnanswered) {
  ObservedUi ui(fixture.ui);
  FakeWindowHost host;
  fixture.windows.add(std::make_shared<Window>("observed", ui, &host));
  auto queued = ui.queued.get_future();
  auto pending = start(R"({"cmd":"manage","data":{"label":"observed","cmd":{"type":"title"}}})");
  // Without this wait the loop could close before the query is posted, and the answer would be the
  // send error instead.
  queued.wait();
  fixture.ui.close();  // drops the queued query unrun
  // No loop is turned here; dropping the queued task is what ends the worker's wait.
  auto answer = pending.get();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().describe(), "runtime error: failed to receive message from webview");
}

TEST_F(WindowQueries, ConcurrentQueriesEachGetTheirOwnAnswer) {
  fixture.main_host.answers[WindowQuery::IsFocused] = true;
  fixture.main_host.answers[WindowQuery::Title] = std::string("QovraChat");
  // Pairs each future with its own expected value. The two kinds alternate, so an answer handed to
  // a query of the other kind would show up as a boolean in place of a string or the reverse.
  std::vector<std::pair<std::future<Result<Json>>, Json>> pending;
  for (int i = 0; i < 8; ++i) {
    pending.emplace_back(start(R"({"cmd":"manage","data":{"cmd":{"type":"isFocused"}}})"), true);
    pending.emplace_back(start(R"({"cmd":"manage","data":{"cmd":{"type":"title"}}})"), "QovraChat");
  }
  // Not a structured binding: clang 14, which builds the sanitizer runs,
  // cannot capture one in a lambda.
  for (auto& entry : pending) {
    auto& future = entry.first;
    // The loop may settle later queries while waiting for this one; their futures keep the answers
    // until their turn.
    ASSERT_TRUE(fixture.ui.run_until([&] { return future.wait_for(0s) == std::future_status::ready; }));
    auto answer = future.get();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, entry.second);
  }
}

}  // namespace
}  // namespace qovra
