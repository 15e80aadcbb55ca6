/*
 * Posts page messages as text into a router over an in-memory window and compares the scripts that
 * come back with the exact text expected. The test thread is the UI thread, so an answer the
 * router gives by itself is in the host's list as soon as post() returns. A module call is
 * finished on a worker, and its answer shows up only after the test turns the loop through
 * wait_for_scripts() or finish_tasks(). A small probe module near the end produces outcomes the
 * built-in modules would not give on demand, and a shared gate holds some of its calls back.
 */
#include "bridge/router.hpp"

#include <array>
#include <map>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "bridge/json_read.hpp"
#include "bridge/message.hpp"
#include "bridge_fixture.hpp"
#include "commands/window/window_module.hpp"
#include "host/script_batch.hpp"

namespace qovra {
namespace {

using testing::BridgeFixture;
using testing::BridgeSetup;
using testing::json_text;

// Closing words of the scope-not-defined texts. The leading full stop belongs to it, so it joins
// straight onto the sentence before.
constexpr std::string_view kSee =
    ". See https://chat.qovra.ai/docs/desktop/remote-access and https://chat.qovra.ai/docs/desktop/security";

// Expects exactly one reply, through `id`, carrying `argument`.
void expect_reply(const BridgeFixture& bridge, CallbackId id, const std::string& argument) {
  // No value comes back both when the script count is not one and when the single script has
  // another form, so a stray console error fails here too.
  auto reply = bridge.only_reply();
  // The failure leaves only this helper; the calling test goes on with its next line.
  ASSERT_TRUE(reply.has_value()) << ::testing::PrintToString(bridge.host.scripts);
  // A message names two ids, `callback` for success and `error` for failure. With 1 and 2 in the
  // message, the id alone tells which way the call settled.
  EXPECT_EQ(reply->id, id);
  EXPECT_EQ(reply->argument, argument);
}

// Without a message that reads in full there is no id to answer through, even where `error` itself
// is fine, so the text goes to the console and neither callback is called.
TEST(Router, AnswersAMessageItCannotReadWithAConsoleErrorOnly) {
  BridgeFixture bridge;
  bridge.post(R"({"cmd":"greet","callback":"1","error":2,"name":"Ann"})");
  bridge.post(R"({"cmd":"greet","error":2})");
  bridge.post(R"({"cmd":"greet","callback":-1,"error":2})");
  // An ordinary literal, because a raw string would keep \xff as four characters. The byte is
  // never valid in UTF-8 and stands right after the 46 bytes up to the name's opening quote, hence
  // column 47.
  bridge.post("{\"cmd\":\"greet\",\"callback\":1,\"error\":2,\"name\":\"\xff\"}");
  EXPECT_EQ(bridge.host.scripts,
            (std::vector<std::string>{
                R"(console.error("JSON error: invalid type: string \"1\", expected u64"))",
                R"(console.error("JSON error: missing field `callback`"))",
                R"(console.error("JSON error: invalid value: integer `-1`, expected u64"))",
                R"(console.error("JSON error: invalid unicode code point at line 1 column 47"))",
            }));
}

TEST(Router, RefusesAMessageOverTheLimitUnreadAndReadsOneAtIt) {
  // The same call, padded to exactly the limit and to one byte more. The
  // longer one is refused before reading: its ids are never seen.
  auto call_of_size = [](std::size_t size) {
    std::string text = R"({"cmd":"greet","callback":1,"error":2,"name":"","pad":""})";
    // Two from the end is the closing quote of `pad`, so the spaces land inside that string and
    // the JSON stays valid. The unpadded text has 57 bytes, so 16777159 spaces bring it to the
    // limit of 16777216. A size below 57 would wrap around.
    text.insert(text.size() - 2, size - text.size(), ' ');
    return text;
  };
  BridgeFixture bridge;
  bridge.post(call_of_size(kMaxMessageBytes));
  expect_reply(bridge, 1, json_text("Hello, ! You've been greeted from C++!"));
  // The comparison below covers the whole list, so the greeting must be gone first.
  bridge.host.scripts.clear();
  bridge.post(call_of_size(kMaxMessageBytes + 1));
  // A text the page kept back for its length is reported in the same words.
  bridge.router->refuse_over_limit(bridge.window, 300'000'000);
  EXPECT_EQ(bridge.host.scripts,
            (std::vector<std::string>{
                R"(console.error("JSON error: message of 16777217 bytes is longer than the limit )"
                R"(of 16777216 bytes"))",
                R"(console.error("JSON error: message of 300000000 bytes is longer than the limit )"
                R"(of 16777216 bytes"))",
            }));
}

// The reply is read without turning the loop, so it must already be there when post() returns.
TEST(Router, GreetsAtOnceWithoutTheWorkerPool) {
  BridgeFixture bridge;
  bridge.post(R"({"cmd":"greet","callback":1,"error":2,"name":"Ann"})");
  expect_reply(bridge, 1, json_text("Hello, Ann! You've been greeted from C++!"));
  EXPECT_FALSE(bridge.pool->started());
}

TEST(Router, RejectsAGreetingWithoutAStringName) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::array<Case, 3> cases = {{
      {R"({"cmd":"greet","callback":1,"error":2})",
       "invalid args `name` for command `greet`: command greet missing required key name"},
      {R"({"cmd":"greet","callback":1,"error":2,"name":5})",
       "invalid args `name` for command `greet`: invalid type: integer `5`, expected a string"},
      {R"({"cmd":"greet","callback":1,"error":2,"name":null})",
       "invalid args `name` for command `greet`: invalid type: null, expected a string"},
  }};
  // A new bridge for each case, since expect_reply accepts only one script in the page.
  for (const auto& c : cases) {
    BridgeFixture bridge;
    bridge.post(c.text);
    expect_reply(bridge, 2, json_text(c.error));
  }
}

TEST(Router, RejectsAnUnknownApplicationCommand) {
  BridgeFixture bridge;
  bridge.post(R"({"cmd":"quit","callback":1,"error":2})");
  expect_reply(bridge, 2, json_text("command quit not found"));
}

TEST(Router, NeverAnswersThePageLoadedNotice) {
  // A page with no scope, from which a greeting would draw a refusal. The notice must stay silent
  // even here, with its url present, absent or of the wrong type, and with a module named beside
  // it.
  BridgeFixture remote_page({.page_url = "https://elsewhere.example/", .remote_access = {}});
  for (auto text :
       {R"({"cmd":"__initialized","callback":1,"error":2,"url":"https://chat.qovra.ai/"})",
        R"({"cmd":"__initialized","callback":1,"error":2})",
        R"({"cmd":"__initialized","__hostModule":"Fs","message":{},"callback":1,"error":2,"url":5})"})
    remote_page.post(text);
  EXPECT_TRUE(remote_page.host.scripts.empty());
}

TEST(Router, RefusesModulesThatAreNotEnabled) {
  // Names match exactly: `app` is not `App`. The empty string still counts as a module name, so
  // that call must not fall through to the greet command.
  for (auto module : {"Fs", "Cli", "Clipboard", "app", ""}) {
    BridgeFixture bridge;
    // The command is not looked at on the module path, nor is a missing message.
    bridge.post(R"({"cmd":"greet","__hostModule":")" + std::string(module) + R"(","callback":1,"error":2})");
    expect_reply(bridge, 2,
                 json_text("The `" + std::string(module) +
                           "` module is not enabled. You must enable one of its APIs in the allowlist."));
  }
  BridgeFixture bridge;
  bridge.post(R"({"cmd":"host","__hostModule":"Fs","message":{"cmd":"readFile"},"callback":1,"error":2})");
  expect_reply(
      bridge, 2,
      json_text("The `Fs` module is not enabled. You must enable one of its APIs in the allowlist."));
}

TEST(Router, RefusesAnUnknownWindowCommandWithItsCapability) {
  BridgeFixture bridge;
  bridge.post(
      R"({"cmd":"host","__hostModule":"Window","message":{"cmd":"setTitle","data":{}},"callback":1,"error":2})");
  // The expected text comes from the window module's own function, so this holds the router to
  // using it and leaves the wording free to change.
  expect_reply(bridge, 2, json_text(refuse_window_command("setTitle")));
}

TEST(Router, RejectsOtherMalformedModuleCallsWithTheReadersText) {
  struct Case {
    std::string message;  // the fields after "__hostModule"
    std::string error;
  };
  // The first two errors are built by the reader's helpers and follow their wording; the third is
  // fixed here.
  const std::array<Case, 3> cases = {{
      {R"("App","callback":1,"error":2})", json_read::missing_field("message")},
      {R"("App","message":{"cmd":"getAppName","cmd":"hide"},"callback":1,"error":2})",
       json_read::duplicate_field("cmd")},
      {R"("Window","message":{"cmd":"manage","data":{"cmd":{"type":"title","payload":1}}},"callback":1,"error":2})",
       "invalid type: integer `1`, expected no payload"},
  }};
  for (const auto& c : cases) {
    BridgeFixture bridge;
    bridge.post(R"({"cmd":"host","__hostModule":)" + c.message);
    expect_reply(bridge, 2, json_text(c.error));
  }

  BridgeFixture bridge;
  bridge.post(R"({"cmd":"host","__hostModule":"App","message":{"cmd":"quit"},"callback":1,"error":2})");
  auto reply = bridge.only_reply();
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->id, 2U);
  // Only the start is compared, so variants can be added after the first without touching this
  // test.
  EXPECT_TRUE(reply->argument.starts_with(R"("unknown variant `quit`, expected one of `getAppVersion`)"))
      << reply->argument;
}

TEST(Router, RunsAModuleCallOnTheWorkerPool) {
  BridgeFixture bridge;
  bridge.post(
      R"({"cmd":"host","__hostModule":"App","message":{"cmd":"getHostVersion"},"callback":1,"error":2})");
  EXPECT_TRUE(bridge.pool->started());
  // The worker's answer reaches the page through the UI queue, so the loop has to turn before
  // there is a script to read.
  ASSERT_TRUE(bridge.wait_for_scripts(1));
  expect_reply(bridge, 1, R"("1.6.1")");
}

TEST(Router, RoutesPluginCallsToAStoreThatHasNone) {
  BridgeFixture bridge;
  bridge.post(R"({"cmd":"plugin:store|get","callback":1,"error":2})");
  // The plugin's name ends at the first bar, so this one is `a`.
  bridge.post(R"({"cmd":"plugin:a|plugin:b|c","callback":3,"error":4})");
  // The expected name fits cutting out `plugin:` in a single pass: `plugin:pluginplugin::x` loses
  // the one at the front and the one in the middle, and the `plugin:x` that then closes up is not
  // cut again.
  bridge.post(R"({"cmd":"plugin:pluginplugin::x","callback":5,"error":6})");
  ASSERT_EQ(bridge.host.scripts.size(), 3U);
  EXPECT_EQ(testing::parse_reply(bridge.host.scripts[0])->argument, json_text("plugin store not found"));
  EXPECT_EQ(testing::parse_reply(bridge.host.scripts[1])->argument, json_text("plugin a not found"));
  EXPECT_EQ(testing::parse_reply(bridge.host.scripts[2])->argument, json_text("plugin plugin:x not found"));
}

TEST(Router, RefusesARemotePageWithoutAScopeOnEveryPath) {
  const std::string page = "https://docs.example.org/help";
  for (auto text :
       {R"({"cmd":"greet","callback":1,"error":2,"name":"Ann"})",
        R"({"cmd":"host","__hostModule":"App","message":{"cmd":"getAppName"},"callback":1,"error":2})",
        R"({"cmd":"plugin:x|y","callback":1,"error":2})"}) {
    BridgeFixture bridge({.page_url = page, .remote_access = {}});
    bridge.post(text);
    expect_reply(bridge, 2,
                 json_text("Scope not defined for window `main` and URL `" + page + "`" + std::string(kSee)));
  }

  // The window matches and the domain does not, so the text names the URL alone. The next case is
  // the reverse and names the window alone.
  BridgeFixture other_domain(
      {.page_url = page, .remote_access = {{std::nullopt, "other.example.org", {"main"}, {}, true}}});
  other_domain.post(R"({"cmd":"greet","callback":1,"error":2,"name":"Ann"})");
  expect_reply(other_domain, 2, json_text("Scope not defined for URL `" + page + "`" + std::string(kSee)));

  BridgeFixture other_window(
      {.page_url = page, .remote_access = {{std::nullopt, "docs.example.org", {"settings"}, {}, true}}});
  other_window.post(R"({"cmd":"greet","callback":1,"error":2,"name":"Ann"})");
  expect_reply(other_window, 2, json_text("Scope not defined for window `main`" + std::string(kSee)));

  // The same host as the application on another port is a different origin, and so a remote page.
  BridgeFixture other_port({.page_url = "https://chat.qovra.ai:8443/", .remote_access = {}});
  other_port.post(R"({"cmd":"greet","callback":1,"error":2,"name":"Ann"})");
  EXPECT_TRUE(
      other_port.only_reply()->argument.starts_with(R"("Scope not defined for window `main` and URL)"));
}

TEST(Router, HoldsARemotePageToItsScope) {
  BridgeSetup setup{.page_url = "https://docs.example.org/",
                    .remote_access = {{"https", "docs.example.org", {"main"}, {"store"}, false}}};
  BridgeFixture bridge(setup);
  bridge.post(R"({"cmd":"host","__hostModule":"App","message":{"cmd":"getAppName"},"callback":1,"error":2})");
  // `Fs` is not an enabled module, yet the answer is the scope's refusal: the scope is checked
  // before the module is looked up.
  bridge.post(R"({"cmd":"host","__hostModule":"Fs","message":{"cmd":"readFile"},"callback":3,"error":4})");
  bridge.post(R"({"cmd":"plugin:other|x","callback":5,"error":6})");
  // The scope lists `store`, so this call passes it and fails only because no such plugin exists.
  bridge.post(R"({"cmd":"plugin:store|x","callback":7,"error":8})");
  // Application commands are reached whatever the scope's flags say.
  bridge.post(R"({"cmd":"greet","callback":9,"error":10,"name":"Bo"})");
  ASSERT_EQ(bridge.host.scripts.size(), 5U);
  const std::array<std::pair<CallbackId, std::string>, 5> expected = {{
      {2, json_text("Not allowed by the scope")},
      {4, json_text("Not allowed by the scope")},
      {6, json_text("Not allowed by the scope")},
      {8, json_text("plugin store not found")},
      {9, json_text("Hello, Bo! You've been greeted from C++!")},
  }};
  // Comparing by position works because these five are answered during post(), in the order
  // posted.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    auto reply = testing::parse_reply(bridge.host.scripts[i]);
    EXPECT_EQ(reply->id, expected[i].first);
    EXPECT_EQ(reply->argument, expected[i].second);
  }
  EXPECT_FALSE(bridge.pool->started());

  setup.remote_access.front().enable_host_modules = true;
  // The first bridge copied its configuration when it was built, so the changed flag needs a new
  // one.
  BridgeFixture admitted(setup);
  admitted.post(
      R"({"cmd":"host","__hostModule":"App","message":{"cmd":"getHostVersion"},"callback":1,"error":2})");
  ASSERT_TRUE(admitted.wait_for_scripts(1));
  expect_reply(admitted, 1, R"("1.6.1")");
}

// Each "held" call waits for one release.
// Calls the test lets through one by one. Not std::counting_semaphore:
// mingw-w64's libstdc++ 12 can miss a release there and leave the waiter
// asleep for good.
class HeldCalls {
 public:
  void acquire() {
    std::unique_lock lock(mutex_);
    // Permits are counted, so a release that comes before the worker gets here is not lost.
    released_.wait(lock, [&] { return permits_ > 0; });
    --permits_;
  }
  void release(int count = 1) {
    {
      std::lock_guard lock(mutex_);
      permits_ += count;
    }
    // One release may free several waiters. Those that find no permit left go back to sleep.
    released_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  int permits_ = 0;
};
// Global because the module table holds plain functions and the held task captures nothing.
// Permits outlive a test, so release exactly as many as there are held calls: an extra one lets a
// later call straight through, and a missing one keeps the pool from joining.
HeldCalls held_calls;

// A module whose commands show how the router settles every kind of outcome.
ReadResult read_probe(const Json& message) {
  // Errors up to the returned task arise while the message is read; those inside a task arise on a
  // worker. The router has to settle both kinds.
  auto cmd = json_read::required_string(message, "cmd");
  if (!cmd) return Unexpected(std::move(cmd).error());
  if (*cmd == "value") return ModuleTask([](const CallContext&) -> Result<Json> { return Json{{"n", 1.0}}; });
  if (*cmd == "error")
    return ModuleTask(
        [](const CallContext&) -> Result<Json> { return fail("outer", Error("middle", Error("inner"))); });
  if (*cmd == "throw")
    return ModuleTask([](const CallContext&) -> Result<Json> { throw std::runtime_error("boom"); });
  // An int is no std::exception and has no text to add, so the reply ends without a colon and
  // reason.
  if (*cmd == "throwInt") return ModuleTask([](const CallContext&) -> Result<Json> { throw 5; });
  if (*cmd == "readThrow") throw std::logic_error("bad reader");
  if (*cmd == "held")
    return ModuleTask([](const CallContext&) -> Result<Json> {
      held_calls.acquire();
      return Json(true);
    });
  constexpr std::array<std::string_view, 1> kNames = {"value"};
  return Unexpected(json_read::unknown_variant(*cmd, kNames));
}

std::string refuse_probe(std::string_view name) { return "refused " + std::string(name); }

// `Plain` has no refusal function, so an unknown command gets the reader's own text, where `Probe`
// replaces it.
constexpr std::array<ModuleEntry, 2> kProbeModules = {{
    {"Probe", read_probe, refuse_probe},
    {"Plain", read_probe},
}};

TEST(Router, SettlesEveryModuleOutcomeExactlyOnce) {
  BridgeFixture bridge({}, kProbeModules);
  const std::array<std::pair<std::string, std::string>, 8> calls = {{
      {R"("Probe","message":{"cmd":"value"})", R"({"n":1.0})"},
      {R"("Probe","message":{"cmd":"error"})", json_text("outer: middle: inner")},
      {R"("Probe","message":{"cmd":"throw"})", json_text("the command failed unexpectedly: boom")},
      {R"("Probe","message":{"cmd":"throwInt"})", json_text("the command failed unexpectedly")},
      {R"("Probe","message":{"cmd":"readThrow"})", json_text("the command failed unexpectedly: bad reader")},
      {R"("Probe","message":{"cmd":"nope"})", json_text("refused nope")},
      {R"("Plain","message":{"cmd":"nope"})", json_text("unknown variant `nope`, expected `value`")},
      {R"("App","message":{})",
       json_text("The `App` module is not enabled. You must enable one of its APIs in the allowlist.")},
  }};
  for (std::size_t i = 0; i < calls.size(); ++i)
    bridge.post(R"({"cmd":"host","callback":)" + std::to_string(100 + i) + R"(,"error":)" +
                std::to_string(200 + i) + R"(,"__hostModule":)" + calls[i].first + "}");
  // Joins the pool and drains the queue, so a late second reply would be seen below. The router is
  // gone afterwards, and nothing more can be posted.
  bridge.finish_tasks();

  ASSERT_EQ(bridge.host.scripts.size(), calls.size());
  std::map<CallbackId, std::string> replies;
  for (const auto& script : bridge.host.scripts) {
    auto reply = testing::parse_reply(script);
    ASSERT_TRUE(reply.has_value()) << script;
    // Workers finish in any order, so replies are gathered by id. A repeated id makes emplace
    // report false.
    EXPECT_TRUE(replies.emplace(reply->id, reply->argument).second) << "second reply to " << reply->id;
  }
  for (std::size_t i = 0; i < calls.size(); ++i) {
    // Only the first call succeeds, through 100; the fourth, for example, must answer through 203.
    CallbackId id = (i == 0 ? 100 : 200) + i;
    EXPECT_EQ(replies[id], calls[i].second) << calls[i].first;
  }
}

// A page that waits for each answer sends one call per delivery: the UI
// thread stays awake for its reply. Calls in flight together do not wait.
TEST(Router, ADeliveryOfALoneModuleCallWaitsForItsReply) {
  BridgeFixture bridge({}, kProbeModules);
  auto deliver = [&](int calls) {
    // Its lifetime is the delivery, which ends as the lambda returns; that is when the wait is
    // counted.
    ScriptBatch delivery;
    for (int i = 0; i < calls; ++i)
      bridge.post(R"({"cmd":"host","__hostModule":"Probe","message":{"cmd":"held"},"callback":)" +
                  std::to_string(10 * calls + i) + R"(,"error":1})");
  };
  // Holding the call keeps its reply from arriving before the delivery ends.
  deliver(1);
  EXPECT_EQ(bridge.ui.lone_reply_waits, 1);
  held_calls.release();
  // The first call must be settled before the next delivery, or it would still be in flight beside
  // those two.
  ASSERT_TRUE(bridge.wait_for_scripts(1));

  deliver(2);
  EXPECT_EQ(bridge.ui.lone_reply_waits, 1) << "two calls on their way";
  held_calls.release(2);
  // Three in total: the earlier reply is still in the list.
  ASSERT_TRUE(bridge.wait_for_scripts(3));

  bridge.post(R"({"cmd":"host","__hostModule":"Probe","message":{"cmd":"value"},"callback":5,"error":1})");
  bridge.finish_tasks();
  EXPECT_EQ(bridge.ui.lone_reply_waits, 1) << "outside a delivery nothing waits";
}

}  // namespace
}  // namespace qovra
