// The built-in modules behind the router, as the page sees them.
#include "commands/modules.hpp"

#include <gtest/gtest.h>

#include "bridge/refusal.hpp"
#include "unit/bridge/bridge_fixture.hpp"

namespace qovra {
namespace {

using testing::BridgeFixture;
using testing::json_text;
using testing::parse_reply;

// Drives module calls end to end: a test posts a host message, the bridge settles it with a script
// for callback 1 or 2, and the helpers compare id and argument together. One bridge serves a whole
// test, so what is set on the host or opener stays in force for the later calls of that test.
class BuiltinModules : public ::testing::Test {
 protected:
  // Copies just these two settings from the shipped configuration; the pattern is quoted in the
  // expected open error. The others stay as the bridge fixture made them.
  BuiltinModules() {
    auto shipped = *build_app_config();
    bridge.config.product = shipped->product;
    bridge.config.open_pattern = shipped->open_pattern;
  }

  // Posts a module call with callback 1 and error 2 and waits for its one
  // reply: {id, argument}.
  std::pair<CallbackId, std::string> call(std::string_view module, std::string_view message) {
    // Drops replies left by earlier calls of the same test; otherwise the wait below could end at
    // once on an old script and only_reply() would find more than one.
    bridge.host.scripts.clear();
    // The message is spliced in as raw JSON, not as a quoted string, so it must itself be valid
    // JSON. The module name is put between the quotes unescaped.
    bridge.post(R"({"cmd":"host","__hostModule":")" + std::string(module) + R"(","message":)" +
                std::string(message) + R"(,"callback":1,"error":2})");
    EXPECT_TRUE(bridge.wait_for_scripts(1)) << message;
    auto reply = bridge.only_reply();
    if (!reply) {
      ADD_FAILURE() << message << ": no single reply";
      // Id 0 is neither of the two callbacks, so the caller's comparison fails as well.
      return {0, ""};
    }
    return {reply->id, reply->argument};
  }

  // Callback 2 is the error side. The plain text is turned into a JSON string first, since that is
  // the form of the reply's argument.
  void expect_rejected(std::string_view module, std::string_view message, std::string_view text) {
    EXPECT_EQ(call(module, message), std::make_pair(CallbackId{2}, json_text(text))) << message;
  }

  // Takes JSON text and compares it unchanged, so a string answer has to be passed with its
  // quotes.
  void expect_resolved(std::string_view module, std::string_view message, std::string_view json) {
    EXPECT_EQ(call(module, message), std::make_pair(CallbackId{1}, std::string(json))) << message;
  }

  static std::string not_enabled(std::string_view module) {
    return "The `" + std::string(module) +
           "` module is not enabled. You must enable one of its APIs in the allowlist.";
  }

  BridgeFixture bridge;
};

TEST_F(BuiltinModules, AnswersTheFixedQuestions) {
  expect_resolved("App", R"({"cmd":"getAppVersion"})", R"("1.0.1")");
  expect_resolved("App", R"({"cmd":"getAppName","extra":[1,2]})", R"("QovraChat")");
  expect_resolved("App", R"({"cmd":"getHostVersion"})", R"("1.6.1")");
  expect_resolved("Notification", R"({"cmd":"requestNotificationPermission"})", R"("denied")");
  expect_resolved("Notification", R"({"cmd":"isNotificationPermissionGranted"})", "false");
}

TEST_F(BuiltinModules, AnUnknownNameEqualToTheModuleGetsTheNotEnabledText) {
  // Read directly, the name "App" yields the unknown variant text; behind the router a name equal
  // to the module's own yields this text instead. For Window that also goes for the type nested in
  // a manage call.
  expect_rejected("App", R"({"cmd":"App"})", not_enabled("App"));
  expect_rejected("Notification", R"({"cmd":"Notification"})", not_enabled("Notification"));
  expect_rejected("Shell", R"({"cmd":"Shell"})", not_enabled("Shell"));
  expect_rejected("Window", R"({"cmd":"Window","data":{}})", not_enabled("Window"));
  expect_rejected("Window", R"({"cmd":"manage","data":{"cmd":{"type":"Window"}}})", not_enabled("Window"));
}

// These names differ from the module's, so the reader's error comes through unchanged, as do the
// allowlist refusals of known commands.
TEST_F(BuiltinModules, OtherUnknownNamesOutsideWindowKeepTheReadersText) {
  expect_rejected("App", R"({"cmd":"getappversion"})",
                  "unknown variant `getappversion`, expected one of `getAppVersion`, `getAppName`, "
                  "`getHostVersion`, `show`, `hide`");
  expect_rejected("Shell", R"({"cmd":"spawn"})",
                  "unknown variant `spawn`, expected one of `execute`, `stdinWrite`, `killChild`, `open`");
  expect_rejected("App", R"({"cmd":"hide"})", allowlist_refusal("app > hide"));
  expect_rejected("Notification", R"({"cmd":"notification","options":{"title":"x"}})",
                  allowlist_refusal("notification > all"));
  expect_rejected("Shell", R"({"cmd":"execute","program":"sh","args":[]})",
                  allowlist_refusal("shell > execute or shell > sidecar"));
}

TEST_F(BuiltinModules, WindowCommandsThatWouldChangeAWindowAreRefusedWithTheirCapability) {
  // For Window the unknown variant text is replaced by a refusal naming the capability. The label
  // "other" in the first case belongs to no window, yet the refusal wins, because the command name
  // is judged before the label is looked up.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"cmd":"manage","data":{"label":"other","cmd":{"type":"setTitle","payload":"x"}}})",
       "window > setTitle"},
      {R"({"cmd":"manage","data":{"cmd":{"type":"startDragging"}}})", "window > startDragging"},
      {R"({"cmd":"manage","data":{"cmd":{"type":"__toggleMaximize"}}})",
       "window > maximize and window > unmaximize"},
      {R"({"cmd":"manage","data":{"cmd":{"type":"toggleMaximize"}}})",
       "window > maximize and window > unmaximize"},
      {R"({"cmd":"manage","data":{"cmd":{"type":"__toggleDevtools"}}})", "devtools"},
      {R"({"cmd":"manage","data":{"cmd":{"type":"setFocus"}}})", "window"},
      {R"({"cmd":"manage","data":{"cmd":{"type":"setMaximizable","payload":true}}})", "window"},
      {R"({"cmd":"manage","data":{"cmd":{"type":"SetTitle","payload":"x"}}})", "window"},
      {R"({"cmd":"destroy"})", "window"},
      {R"({"cmd":"createWebview","data":{}})", "window > create"},
  };
  for (const auto& [message, capability] : cases)
    expect_rejected("Window", message, allowlist_refusal(capability));
}

TEST_F(BuiltinModules, WindowQueriesAreAnsweredFromTheUiThread) {
  bridge.host.answers[WindowQuery::InnerSize] = PhysicalSize{1280, 800};
  bridge.host.answers[WindowQuery::ScaleFactor] = 1.0;
  expect_resolved("Window", R"({"cmd":"manage","data":{"cmd":{"type":"innerSize"}}})",
                  R"({"width":1280,"height":800})");
  expect_resolved("Window", R"({"cmd":"manage","data":{"cmd":{"type":"scaleFactor","payload":null}}})",
                  "1.0");
  // The unknown label is found out when the task runs, whereas the payload in the next case is
  // turned down while reading.
  expect_rejected("Window", R"({"cmd":"manage","data":{"label":"other","cmd":{"type":"title"}}})",
                  "webview not found: invalid label or it was closed");
  expect_rejected("Window", R"({"cmd":"manage","data":{"cmd":{"type":"title","payload":{}}}})",
                  "invalid type: map, expected no payload");
}

TEST_F(BuiltinModules, ShellOpenSettlesWithNullOrTheLayeredError) {
  expect_resolved("Shell", R"({"cmd":"open","path":"https://ab/c"})", "null");
  expect_rejected("Shell", R"({"cmd":"open","path":"ftp://x","with":"nope"})", "unknown program name: nope");
  expect_rejected("Shell", R"({"cmd":"open","path":"javascript:ab"})",
                  R"(shell error: failed to open: Scoped command argument at position 0 was found, )"
                  R"(but failed regex validation ^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
  // Stays set for later opens, so the successful case has to come before it.
  bridge.opener.failure = "No such file or directory (os error 2)";
  expect_rejected(
      "Shell", R"({"cmd":"open","path":"mailto:ab","with":"Firefox"})",
      "shell error: failed to open: Scoped shell IO error: No such file or directory (os error 2)");
  std::lock_guard lock(bridge.opener.mutex);
  // Of the four messages two reached the opener, the first and the failing last one; the unknown
  // program and the refused path stopped earlier.
  ASSERT_EQ(bridge.opener.calls.size(), 2u);
  EXPECT_EQ(bridge.opener.calls[1].program, "firefox");
}

}  // namespace
}  // namespace qovra
