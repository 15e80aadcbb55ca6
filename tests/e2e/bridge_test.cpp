// The bridge in the real web view: every module answers the service's own
// page, and nothing else gets through.

#include <fstream>
#include <string>
#include <vector>

#include "support/e2e_test.hpp"

namespace qovra::e2e {
namespace {

// Builds the text expected when a capability is switched off. The table in
// EachCallGetsItsOwnAnswerOrRefusalText spells the same wording out by hand, so a change to it has
// to be made in both places.
std::string refusal(const std::string& capability) {
  return "'" + capability + "' not in the allowlist (https://chat.qovra.ai/docs/desktop/allowlist)";
}

using BridgeTest = E2eTest;

// The page makes the calls itself and sends back one object with a key for each result. An
// answered call carries its value under ok, a refused one its text under err.
TEST_F(BridgeTest, EveryModuleAnswersTheServicePage) {
  launch("bridge.html");
  Json r = report("bridge");

  EXPECT_EQ(r["ipcType"], "object");
  EXPECT_EQ(r["ipcKept"], true) << "the page cannot replace window.ipc";
  EXPECT_EQ(r["greet"]["ok"], "Hello, Ann! You've been greeted from C++!");
  EXPECT_EQ(r["appName"]["ok"], "QovraChat");
  EXPECT_EQ(r["appVersion"]["ok"], "1.0.1");
  EXPECT_EQ(r["hostVersion"]["ok"], "1.6.1");
  EXPECT_EQ(r["appShow"]["err"], refusal("app > show"));
  EXPECT_EQ(r["granted"]["ok"], false);
  EXPECT_EQ(r["request"]["ok"], "denied");
  EXPECT_EQ(r["permission"], "denied");
  EXPECT_EQ(r["title"]["ok"], "QovraChat");
  EXPECT_EQ(r["setTitle"]["err"], refusal("window > setTitle"));
  EXPECT_EQ(r["shellFtp"]["err"],
            "shell error: failed to open: Scoped command argument at position 0 was found, but failed regex "
            "validation ^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+");
  EXPECT_EQ(r["shellExecute"]["err"], refusal("shell > execute or shell > sidecar"));
  EXPECT_EQ(r["fs"]["err"],
            "The `Fs` module is not enabled. You must enable one of its APIs in the allowlist.");
  // Holds for a whole number of zero or more; a negative number, a fraction or a string fails.
  EXPECT_TRUE(r["listenId"].is_number_unsigned());
  // The whole object is compared, so an extra field in the delivered event fails as surely as a
  // missing one.
  EXPECT_EQ(r["event"], (Json{{"event", "ping"}, {"windowLabel", "main"}, {"payload", {{"n", 1}}}}));
}

TEST_F(BridgeTest, APageOfAnotherOriginGetsTheScopeRefusal) {
  // The service page navigates the window to a page of another host; the
  // origin is decided by the address the web view shows when it handles
  // the message.
  launch("go_remote.html");
  Json r = report("remote");
  // Only the start of the refusal is compared: what follows "See " is left open. The label is
  // still main, because navigating changes the window's address and not its label.
  const std::string refused =
      "Scope not defined for window `main` and URL `" + remote_origin() + "/remote.html`. See ";
  EXPECT_EQ(r["location"], remote_origin() + "/remote.html");
  // Stops the test with the whole report printed when the call was answered after all;
  // get<std::string>() below would throw on a value that is not a string.
  ASSERT_TRUE(r["greet"]["err"].is_string()) << r.dump();
  EXPECT_TRUE(r["greet"]["err"].get<std::string>().starts_with(refused)) << r["greet"];
  ASSERT_TRUE(r["title"]["err"].is_string()) << r.dump();
  EXPECT_TRUE(r["title"]["err"].get<std::string>().starts_with(refused)) << r["title"];
}

TEST_F(BridgeTest, NoSubFrameReachesTheBridge) {
  launch("frames.html");
  // Each frame reports under a name that ends in its own origin, which keeps the two frames'
  // results apart from each other and from the top page's.
  Json cross = report("frame-" + remote_origin());
  Json same = report("frame-" + app_origin());
  Json top = report("frames");

  // The frame of the page's own origin is held to the same rule as the foreign one: sharing the
  // origin gives a frame no access to the bridge.
  for (const Json* frame : {&cross, &same}) {
    // JSON has no undefined value, so the frames send the word as a string.
    EXPECT_EQ((*frame)["ipc"], "undefined") << frame->dump();
    EXPECT_EQ((*frame)["handler"], "undefined")
        << "no message handler is visible in a frame: " << frame->dump();
    EXPECT_EQ((*frame)["invoke"], "undefined") << frame->dump();
  }
  EXPECT_EQ(cross["topDispatch"], "refused") << "a cross-origin frame cannot dispatch on the top document";
  // This greeting shows that the bridge was working in the top page. Without it, the empty list
  // below could also come from a bridge that answers nobody.
  EXPECT_EQ(top["greet"]["ok"], "Hello, top! You've been greeted from C++!");
  EXPECT_EQ(top["leaked"], Json::array()) << "messages posted by frames must never be handled";
}

// Several calls are posted before any answer is awaited, so each answer has to find its own
// callback. A good call, a refused one and one whose callback throws are mixed to show that none
// disturbs the others.
TEST_F(BridgeTest, CallsPostedTogetherAreEachAnsweredOnceInOrder) {
  launch("together.html");
  Json r = report("together");

  EXPECT_EQ(r["greetsRight"], true) << r.dump();
  EXPECT_EQ(r["order"], true) << "greetings are answered in posting order";
  EXPECT_EQ(r["refused"]["err"],
            "invalid args `name` for command `greet`: command greet missing required key name");
  // One element means that the version query was answered once; a second answer would make the
  // list longer.
  EXPECT_EQ(r["versions"], Json::array({"1.0.1"}));
  // The browser's wording before the message differs between the programs under test, so that
  // prefix comes from expected().
  EXPECT_EQ(r["errors"], Json::array({expected().uncaught + "Error: thrown by the page"}))
      << "a callback that throws reaches the page's error handler and ends only itself";
  // Left: the thrower's partner and the two of the page-loaded notice, which
  // is never answered.
  EXPECT_EQ(r["leftover"], 3) << "every other callback is gone";
}

// Every module's answers and refusals, bad arguments, unknown commands,
// labels and event names: the same texts from both programs, byte for byte.
TEST_F(BridgeTest, EachCallGetsItsOwnAnswerOrRefusalText) {
  // Each row pairs a call's name with its answer as JSON text. Rows must stand in the order in
  // which the page reports them, as they are compared by position. Texts that contain a closing
  // parenthesis followed by a quote need the R"x( form, because a plain raw string would end
  // there. A doubled backslash is JSON's escape for one, so \\w stands for \w.
  const std::vector<std::pair<std::string, std::string>> answers = {
      {"greet", R"({"ok":"Hello, Ann! You've been greeted from C++!"})"},
      {"greet unicode", R"({"ok":"Hello, Zoë 🌍 \"quoted\" \\ <b>! You've been greeted from C++!"})"},
      {"greet without name", R"({"err":"invalid args `name` for command `greet`: command greet missing required key name"})"},
      {"greet with a number", R"({"err":"invalid args `name` for command `greet`: invalid type: integer `5`, expected a string"})"},
      {"unknown command", R"({"err":"command nope not found"})"},
      {"app name", R"({"ok":"QovraChat"})"},
      {"app version", R"({"ok":"1.0.1"})"},
      {"host version", R"({"ok":"1.6.1"})"},
      {"app show", R"x({"err":"'app > show' not in the allowlist (https://chat.qovra.ai/docs/desktop/allowlist)"})x"},
      {"app hide", R"x({"err":"'app > hide' not in the allowlist (https://chat.qovra.ai/docs/desktop/allowlist)"})x"},
      {"app unknown", R"({"err":"unknown variant `nope`, expected one of `getAppVersion`, `getAppName`, `getHostVersion`, `show`, `hide`"})"},
      {"notification granted", R"({"ok":false})"},
      {"notification request", R"({"ok":"denied"})"},
      {"notification notify", R"x({"err":"'notification > all' not in the allowlist (https://chat.qovra.ai/docs/desktop/allowlist)"})x"},
      {"window title", R"({"ok":"QovraChat"})"},
      {"window title by label", R"({"ok":"QovraChat"})"},
      {"window other label", R"({"err":"webview not found: invalid label or it was closed"})"},
      {"window set title", R"x({"err":"'window > setTitle' not in the allowlist (https://chat.qovra.ai/docs/desktop/allowlist)"})x"},
      {"window close", R"x({"err":"'window > close' not in the allowlist (https://chat.qovra.ai/docs/desktop/allowlist)"})x"},
      {"window unknown", R"x({"err":"'window' not in the allowlist (https://chat.qovra.ai/docs/desktop/allowlist)"})x"},
      {"window inner size", R"({"ok":{"width":1280,"height":800}})"},
      {"window scale", R"({"ok":1})"},
      {"window theme", R"({"ok":"light"})"},
      {"window flags", R"({"ok":{"isFullscreen":{"ok":false},"isMinimized":{"ok":false},"isMaximized":{"ok":false},"isDecorated":{"ok":true},"isResizable":{"ok":true},"isMaximizable":{"ok":true},"isMinimizable":{"ok":true},"isClosable":{"ok":true},"isVisible":{"ok":true}}})"},
      {"shell ftp", R"({"err":"shell error: failed to open: Scoped command argument at position 0 was found, but failed regex validation ^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+"})"},
      {"shell empty", R"({"err":"shell error: failed to open: Scoped command argument at position 0 was found, but failed regex validation ^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+"})"},
      {"shell with program", R"({"err":"unknown program name: nope"})"},
      {"shell execute", R"x({"err":"'shell > execute or shell > sidecar' not in the allowlist (https://chat.qovra.ai/docs/desktop/allowlist)"})x"},
      {"shell unknown", R"({"err":"unknown variant `nope`, expected one of `execute`, `stdinWrite`, `killChild`, `open`"})"},
      {"fs", R"({"err":"The `Fs` module is not enabled. You must enable one of its APIs in the allowlist."})"},
      {"http", R"({"err":"The `Http` module is not enabled. You must enable one of its APIs in the allowlist."})"},
      {"unknown module", R"({"err":"The `Nope` module is not enabled. You must enable one of its APIs in the allowlist."})"},
      {"event emit bad name", R"({"err":"Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."})"},
      {"event listen bad name", R"({"err":"Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."})"},
      {"event unlisten unknown", R"({"ok":null})"},
      {"event emit", R"({"ok":null})"},
  };
  launch("answers.html");
  Json r = report("answers");
  // An assertion, not an expectation, because the loop below indexes the report by the table's
  // length. A call added to the page without a row here, or the reverse, stops the test at this
  // point.
  ASSERT_EQ(r.size(), answers.size()) << r.dump();
  for (std::size_t i = 0; i < answers.size(); ++i) {
    // Checking the name first shows a row out of order as such, and not just as a wrong answer.
    EXPECT_EQ(r[i][0], answers[i].first);
    // Both sides are compared as parsed values, so spacing and the style of escapes do not count,
    // while the strings inside must agree character for character.
    EXPECT_EQ(r[i][1], Json::parse(answers[i].second)) << answers[i].first;
  }
}

// Covers both sides of the limit: one byte over must be refused, and a run of texts exactly at it
// must all be answered without holding up small queries.
TEST_F(BridgeTest, AMessageOverTheLimitIsRefusedUnreadAndAFloodAtTheLimitLeavesQueriesAnswered) {
  launch("bounded.html");
  Json r = report("bounded", 90s);

  // 16 * 1024 * 1024 is 16777216, the limit quoted in the error text below; the oversized message
  // is one byte longer, 16777217.
  constexpr std::size_t kLimit = 16 * 1024 * 1024;
  EXPECT_EQ(r["overLength"], kLimit + 1);
  // A greeting sent after the refused message still gets its answer, so a refusal does not block
  // the bridge.
  EXPECT_EQ(r["after"]["ok"], "Hello, after! You've been greeted from C++!");
  EXPECT_EQ(r["overSettled"], false) << "a refused message is never answered";
  // The call itself stays unsettled, so this error is how the page learns of the refusal. Exactly
  // one entry is expected.
  EXPECT_EQ(r["errors"], Json::array({"JSON error: message of 16777217 bytes is longer than the limit of "
                                      "16777216 bytes"}));

  // Ten answered texts of this length mean that 160 MiB went through the bridge, which is why the
  // report is given 90 seconds.
  EXPECT_EQ(r["floodLength"], kLimit);
  EXPECT_EQ(r["floodAnswers"], 10) << "every text at the limit is read and answered";
  // Five strings, one for each query made during the flood, each naming the type of the answer
  // that came back.
  EXPECT_EQ(r["queries"], Json(std::vector<std::string>(5, "number")));
  for (const auto& ms : r["latencies"]) EXPECT_LT(ms.get<int>(), 5000) << "the window still answers at once";
}

// The peak resident memory of process `pid`, in kB.
long peak_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  // VmHWM is the highest resident size so far, not the present one, so a short spike still shows
  // afterwards. substr(6) drops the six characters of "VmHWM:", then stol skips the blanks and
  // stops at the unit: "VmHWM:   204800 kB" gives 204800.
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  return -1;
}

// A script's string length counts UTF-16 units, not bytes: "Zoë" has three units but takes four
// bytes in UTF-8. A page that went by length would let texts over the limit through.
TEST_F(BridgeTest, ThePageCountsTextsInUtf8BytesAsTheProgramAndAnUnpairedSurrogateIsUFFFD) {
  launch("utf8_limit.html");
  Json r = report("utf8", 90s);

  constexpr std::size_t kLimit = 16 * 1024 * 1024;
  ASSERT_EQ(r["edges"].size(), 8u) << r.dump();
  for (const auto& edge : r["edges"]) {
    // Each edge is either exactly at the limit or one byte above it: 16777216 must be settled,
    // 16777217 must not.
    bool at_limit = edge["bytes"] == kLimit;
    EXPECT_EQ(edge["settled"], at_limit) << "a text of exactly the limit is answered, one byte more is not: " << edge;
    EXPECT_EQ(edge["after"], "Hello, after! You've been greeted from C++!") << edge;
  }
  // Four errors for eight edges: the texts over the limit each give one, and those at the limit
  // give none.
  EXPECT_EQ(r["errors"], Json(std::vector<std::string>(
                             4, "JSON error: message of 16777217 bytes is longer than the limit of 16777216 bytes")));
  // An unpaired surrogate has no UTF-8 form, so U+FFFD takes its place, and that character counts
  // as three bytes.
  EXPECT_EQ(r["lone"]["ok"], "Hello, a\uFFFDb! You've been greeted from C++!");
}

// Time and memory both serve as evidence that the text stayed in the page. One copy of its
// 300000000 bytes would take about 292968 kB, more than the 256000 kB allowed at the end.
TEST_F(BridgeTest, ATextFarOverTheLimitStaysInThePageAndTheBridgeAnswersAtOnce) {
  launch("huge.html");
  Json r = report("huge", 90s);

  EXPECT_EQ(r["hugeAfter"]["ok"], "Hello, huge! You've been greeted from C++!");
  EXPECT_EQ(r["hugeSettled"], false);
  // The message gives the exact length, so the page has to count the whole text even though it
  // does not send it.
  EXPECT_EQ(r["hugeErrors"], Json::array({"JSON error: message of 300000000 bytes is longer than the limit of "
                                          "16777216 bytes"}));
  // Had the text crossed, the greeting would wait well over ten seconds; the
  // bound leaves room for a busy machine.
  EXPECT_LT(r["hugeMs"].get<int>(), 5000) << "the greeting after it is answered at once";
  // Each of the twenty further texts must give an error of its own; none may be dropped silently
  // or merged with another.
  EXPECT_EQ(r["floodErrors"], 20);
  for (const auto& ms : r["latencies"]) EXPECT_LT(ms.get<int>(), 5000) << "the window still answers at once";
  // Had the text crossed to the program, it would have held 300 MB at once.
  EXPECT_LT(peak_kb(app_->pid()), 250 * 1024) << "the program's peak memory, in kB";
}

}  // namespace
}  // namespace qovra::e2e
