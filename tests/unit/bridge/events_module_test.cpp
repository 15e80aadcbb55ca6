/*
 * Takes Event commands from JSON text to their effects: read_event_command checks the message and
 * gives back a task or an error text, and running the task with a CallContext sends scripts to
 * pages and changes the listener registry. A listen leaves two records under one id, one in the
 * page and one in the host, and the tests check that they agree, also when the window is closed or
 * its document is replaced halfway. Tasks run on the test thread, where scripts arrive at once,
 * except in the test that needs a worker to leave a script waiting in the queue.
 */
#include "bridge/events/event_module.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "bridge/events/event_channel.hpp"
#include "bridge/events/name_rule.hpp"
#include "events_fixture.hpp"

namespace qovra {
namespace {

using testing::EventsFixture;

// Gives an empty string when the message is read after all, so the caller's comparison fails as
// well and error() is never asked of a good result.
std::string read_error(const Json& message) {
  auto read = read_event_command(message);
  EXPECT_FALSE(read.has_value()) << message.dump();
  return read.has_value() ? std::string() : read.error();
}

// Names and labels are written between single quotes in the listen script, so a text such as `a'b`
// would end the quoted part early; the reader has to refuse it before a task exists.
TEST(EventModuleReader, RefusesBadNamesLabelsAndFieldsWithTheirTexts) {
  const std::string event_rule(kEventNameRuleText);
  const std::string label_rule(kWindowLabelRuleText);
  struct Case {
    const char* message;
    std::string error;
  };
  // 4294967296 is 2^32, one more than a u32 can hold, so it is refused for its value, while the
  // quoted `"1"` is refused for its type.
  const Case cases[] = {
      {R"({"cmd":"listen","event":"a b","handler":1})", event_rule},
      {R"({"cmd":"listen","event":"a'b","windowLabel":"main","handler":1})", event_rule},
      {R"({"cmd":"unlisten","event":"a.b","eventId":1})", event_rule},
      {R"({"cmd":"emit","event":"</script>"})", event_rule},
      {R"({"cmd":"listen","event":"ok","windowLabel":"ma in","handler":1})", label_rule},
      {R"({"cmd":"emit","event":"ok","windowLabel":"x'y"})", label_rule},
      {R"({"cmd":"listen","event":5,"handler":1})", "invalid type: integer `5`, expected a string"},
      {R"({"cmd":"listen","event":"ok"})", "missing field `handler`"},
      {R"({"cmd":"listen","event":"ok","handler":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"cmd":"unlisten","event":"ok","eventId":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"cmd":"unlisten","event":"ok","eventId":"1"})", "invalid type: string \"1\", expected u32"},
      {R"({"cmd":"emit"})", "missing field `event`"},
      {R"({"cmd":"once","event":"ok"})",
       "unknown variant `once`, expected one of `listen`, `unlisten`, `emit`"},
      {R"({"cmd":"Event"})", "unknown variant `Event`, expected one of `listen`, `unlisten`, `emit`"},
      {R"({"event":"ok"})", "missing field `cmd`"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(Json::parse(c.message)), c.error) << c.message;
}

struct EventModule : EventsFixture, ::testing::Test {
  // Needs a message that reads well, since the task is used right after the check. The check is an
  // EXPECT because gtest's ASSERT macros need a function returning void. The context names no
  // document here; the test about replaced pages passes one.
  Result<Json> call(const char* message, const std::shared_ptr<Window>& from) {
    auto task = read_event_command(Json::parse(message));
    EXPECT_TRUE(task.has_value()) << message;
    return (*task)(CallContext{services, from});
  }
};

TEST_F(EventModule, ListenHandsTheRegistrationOverBeforeRegisteringAndAnswering) {
  auto id =
      call(R"({"cmd":"listen","event":"host://resize","windowLabel":"main","handler":77})", main_window);
  ASSERT_TRUE(id.has_value());
  ASSERT_TRUE(id->is_number_unsigned());
  ASSERT_EQ(main_host.scripts.size(), 1u);
  const std::string& script = main_host.scripts[0];
  // The id in the page's record has to be the one the caller was answered with, as a later
  // unlisten finds the record by it. The handler number 77 turns into the page's callback `_77`.
  EXPECT_NE(script.find("window['10000000-0000-4000-8000-000000000000']['host://resize'].push({\n"
                        "    id: " +
                        id->dump() +
                        ",\n"
                        "    windowLabel: 'main',\n"
                        "    handler: window['_77']\n"
                        "  })"),
            std::string::npos)
      << script;
  EXPECT_TRUE(main_window->listeners().has({"main", "host://resize"}));
  // The label is part of the key: a labelled listen does not count as an unlabelled one.
  EXPECT_FALSE(main_window->listeners().has({std::nullopt, "host://resize"}));
  EXPECT_TRUE(other_host.scripts.empty());
}

// The call arrives from one document and runs on a worker; the window may
// commit the next document before the task runs, or between the task and
// the loop evaluating its script. Either way the new page holds nothing.
TEST_F(EventModule, AListenFromAPageThatWentLeavesNoHoldAndNoRecordInTheNextPage) {
  EventChannel channel{services};
  // Runs the listen off the UI thread, so that its script waits in the queue until run_pending().
  // That gap is what the test needs, as a page change can then be placed before the task or
  // between the task and its script. `document` is the generation the call came from.
  auto listen_on_worker = [&](ListenerRegistry::Generation document) {
    auto task = read_event_command(
        Json::parse(R"({"cmd":"listen","event":"host://close-requested","windowLabel":"main","handler":7})"));
    ASSERT_TRUE(task.has_value());
    std::thread worker([&] {
      // Even a listen from a page that has gone answers with success; what it must not do is leave
      // anything behind.
      EXPECT_TRUE((*task)(CallContext{services, main_window, document}).has_value());
    });
    // The UI thread is blocked here, so this join returns because the task posts its script
    // without waiting for it to be evaluated.
    worker.join();
  };

  // Taken before the page goes, so the task runs with a generation that is already out of date and
  // must not add a hold to the new page.
  const auto first = main_window->listeners().generation();
  channel.on_page_gone(*main_window);  // committed before the task ran
  listen_on_worker(first);
  ui.run_pending();
  EXPECT_FALSE(channel.on_window_event(*main_window, window_event::CloseRequested{}));

  // Here the document is still current when the task runs. The page change that follows has to
  // undo the hold and also keep the queued script out of the next page.
  const auto second = main_window->listeners().generation();
  listen_on_worker(second);
  channel.on_page_gone(*main_window);  // committed before the loop ran the script
  ui.run_pending();
  EXPECT_FALSE(channel.on_window_event(*main_window, window_event::CloseRequested{}));
  EXPECT_TRUE(main_host.scripts.empty()) << "no registration reaches the page that followed";

  // The counterpart with no page change: without it, the checks above would also pass if listens
  // from a worker never registered at all.
  listen_on_worker(main_window->listeners().generation());
  ui.run_pending();
  EXPECT_TRUE(channel.on_window_event(*main_window, window_event::CloseRequested{}))
      << "the live page's hold holds";
}

// The script is handed over first and the registry changes after that. With the window detached
// the first step fails, so the host must not keep an entry for a listener the page never got.
TEST_F(EventModule, AFailedHandOverRegistersNothing) {
  main_window->detach();
  auto id = call(R"({"cmd":"listen","event":"x","handler":1})", main_window);
  ASSERT_FALSE(id.has_value());
  EXPECT_EQ(id.error().describe(),
            "failed to evaluate script in window `main`: the window is closed or the event loop has ended");
  EXPECT_FALSE(main_window->listeners().has({std::nullopt, "x"}));
}

// The host finds its entry by the id alone, while the page script looks under the event name in
// the command. Listening to `a` and unlistening `b` with the same id shows the two apart.
TEST_F(EventModule, UnlistenRemovesThePageRecordAndTheRegistryEntry) {
  auto id = call(R"({"cmd":"listen","event":"a","handler":1})", main_window);
  ASSERT_TRUE(id.has_value());
  // The id of a listener of another event name: the host entry goes, the
  // script looks under the name it was given.
  std::string unlisten = R"({"cmd":"unlisten","event":"b","eventId":)" + id->dump() + "}";
  auto answer = call(unlisten.c_str(), main_window);
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->is_null());
  EXPECT_FALSE(main_window->listeners().has({std::nullopt, "a"}));
  ASSERT_EQ(main_host.scripts.size(), 2u);
  // The `|| {}` lets the script run in a page that has no listener table yet.
  EXPECT_NE(main_host.scripts[1].find("(window['10000000-0000-4000-8000-000000000000'] || {})['b']"),
            std::string::npos);
  EXPECT_NE(main_host.scripts[1].find("listener.id === " + id->dump()), std::string::npos);

  // An unknown id answers null and changes nothing.
  EXPECT_TRUE(call(R"({"cmd":"unlisten","event":"a","eventId":1})", main_window).has_value());
}

// No listener is registered here, yet the scripts go out: unlike window events, an emit does not
// consult the host's registry. Without a label it reaches both windows, and the delivered label is
// that of the sender, `other`.
TEST_F(EventModule, EmitDeliversToAllWindowsOrToTheLabelledOne) {
  ASSERT_TRUE(
      call(R"({"cmd":"emit","event":"ping","payload":{"n":1,"a":[true]}})", other_window).has_value());
  const std::string expected = delivery("ping", "other", R"({"n":1,"a":[true]})");
  EXPECT_EQ(main_host.scripts, std::vector<std::string>{expected});
  EXPECT_EQ(other_host.scripts, std::vector<std::string>{expected});

  // An emit without a payload delivers null.
  ASSERT_TRUE(call(R"({"cmd":"emit","event":"ping","windowLabel":"main"})", main_window).has_value());
  EXPECT_EQ(main_host.scripts.back(), delivery("ping", "main", "null"));
  EXPECT_EQ(other_host.scripts.size(), 1u);

  // A label no window has is not an error: the answer is null and no page gets a script.
  auto nobody = call(R"({"cmd":"emit","event":"ping","windowLabel":"nobody"})", main_window);
  ASSERT_TRUE(nobody.has_value());
  EXPECT_TRUE(nobody->is_null());
  EXPECT_EQ(main_host.scripts.size(), 2u);
}

// The sender's own window is fine, but `main` comes first and refuses, so `other` gets nothing.
// Unlike the walk for window events, this one reports the failure to its caller.
TEST_F(EventModule, EmitStopsAtTheFirstWindowThatRefusesTheScript) {
  main_window->detach();
  auto answer = call(R"({"cmd":"emit","event":"ping"})", other_window);
  ASSERT_FALSE(answer.has_value());
  EXPECT_TRUE(answer.error().describe().starts_with("failed to evaluate script in window `main`"));
  EXPECT_TRUE(other_host.scripts.empty());
}

TEST_F(EventModule, PayloadTextCannotLeaveTheDeliveryScript) {
  auto message = Json::parse(R"({"cmd":"emit","event":"x"})");
  message["payload"] = "'); alert(1); ('\\ </script><script>alert(2)</script> \u2028\u2029";
  auto task = read_event_command(message);
  ASSERT_TRUE(task.has_value());
  ASSERT_TRUE((*task)(CallContext{services, main_window}).has_value());
  EXPECT_EQ(
      main_host.scripts.back(),
      delivery("x", "main", R"("'); alert(1); ('\\ <\/script><script>alert(2)<\/script> \u2028\u2029")"));
}

}  // namespace
}  // namespace qovra
