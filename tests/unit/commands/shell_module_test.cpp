/*
 * Follows the shell module's open command from JSON message to recording opener, and checks the
 * Unicode lower-casing on its own. A message is read into a task, and running the task looks up
 * the program, matches the path against the pattern, rejects NUL bytes and only then calls the
 * opener. The tests pin that order with messages that are wrong in two ways, checking which error
 * wins. Besides the error texts they look at the opener's recorded calls, which tell whether a
 * refused path got through.
 */
#include "commands/shell/shell_module.hpp"

#include <gtest/gtest.h>

#include "bridge/refusal.hpp"
#include "call_fixture.hpp"
#include "commands/shell/unicode_lower.hpp"

namespace qovra {
namespace {

using testing::CallFixture;

// Quotes the pattern of the shipped configuration, so changing it there changes the text expected
// here.
const std::string kPatternRefusal =
    R"(shell error: failed to open: Scoped command argument at position 0 was found, but failed regex validation )"
    R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

class ShellOpen : public ::testing::Test {
 protected:
  // Reads and runs an open command object; the reading error must not occur.
  Result<Json> open(const Json& message) {
    auto task = read_shell_command(message);
    if (!task) {
      ADD_FAILURE() << message.dump() << ": " << task.error();
      return fail(task.error());
    }
    return fixture.run(*task);
  }
  Result<Json> open_path(const std::string& path) { return open(Json{{"cmd", "open"}, {"path", path}}); }

  CallFixture fixture;
};

TEST_F(ShellOpen, WebMailAndPhoneAddressesAreHandedToTheDefaultHandler) {
  // With "tel:12", \w+ first takes both digits, then gives back the 2 so that .+ has a character
  // to match. Nothing anchors the pattern's end, so the text after a line break does not matter,
  // and the case with "ä" shows that \w covers letters beyond ASCII.
  const std::string accepted[] = {
      "https://ab/c", "http://ab",
      "mailto:ab",    "tel:12",
      "https://x/",   "https://ab\nand more text",
      "https://ä/",   "https://chat.qovra.ai/c/1?x=1#y",
  };
  for (const auto& path : accepted) {
    auto opened = open_path(path);
    ASSERT_TRUE(opened) << path << ": " << opened.error().describe();
    EXPECT_TRUE(opened->is_null());
  }
  ASSERT_EQ(fixture.opener.calls.size(), std::size(accepted));
  for (std::size_t i = 0; i < std::size(accepted); ++i) {
    EXPECT_EQ(fixture.opener.calls[i].path, accepted[i]);
    EXPECT_EQ(fixture.opener.calls[i].program, std::nullopt);
  }
}

TEST_F(ShellOpen, EverythingElseFailsThePatternAndIsNotOpened) {
  const std::string refused[] = {
      "mailto:a",
      "tel:1",
      "https://x",
      "http://",
      "HTTPS://ab",
      " https://ab",
      "ftp://ab",
      "file:///etc/passwd",
      "javascript:ab",
      "C:\\Windows\\notepad.exe",
      "",
      "/usr/bin/xterm",
      "https://-ab",
  };
  for (const auto& path : refused) {
    auto opened = open_path(path);
    ASSERT_FALSE(opened) << path;
    EXPECT_EQ(opened.error().describe(), kPatternRefusal) << path;
  }
  EXPECT_TRUE(fixture.opener.calls.empty());
}

TEST_F(ShellOpen, ANulBytePassingThePatternIsRefusedBeforeOpening) {
  auto opened = open_path(std::string("https://ab\0c", 12));
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().describe(),
            "shell error: failed to open: Scoped shell IO error: path contains NUL byte(s)");
  // The pattern is checked first.
  opened = open_path(std::string("ftp://a\0b", 9));
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().describe(), kPatternRefusal);
  EXPECT_TRUE(fixture.opener.calls.empty());
}

TEST_F(ShellOpen, TheSystemsErrorTextIsPassedThroughUnderTheThreeLayers) {
  fixture.opener.failure = "No such file or directory (os error 2)";
  auto opened = open_path("https://ab/c");
  ASSERT_FALSE(opened);
  const Error& error = opened.error();
  EXPECT_EQ(error.describe(),
            "shell error: failed to open: Scoped shell IO error: No such file or directory (os error 2)");
  // text() gives the outermost layer alone, while describe() joins the layers with colons.
  EXPECT_EQ(error.text(), "shell error");
  ASSERT_NE(error.cause(), nullptr);
  EXPECT_EQ(error.cause()->text(), "failed to open");
  // The opener was called and then reported its failure, unlike with a path refused by the
  // pattern, which leaves no call.
  ASSERT_EQ(fixture.opener.calls.size(), 1u);
}

TEST_F(ShellOpen, WithNamesOneOfTheKnownProgramsInAnyLetterCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"Firefox", "firefox"},       {"GOOGLE CHROME", "google-chrome"},
      {"chrome", "google-chrome"},  {"Chromium", "chromium"},
      {"XDG-OPEN", "xdg-open"},     {"open", "open"},
      {"start", "start"},           {"gio", "gio"},
      {"gnome-open", "gnome-open"}, {"wslview", "wslview"},
      {"Safari", "safari"},         {"\u212Ade-open", "kde-open"},  // KELVIN SIGN lower-cases to "k"
  };
  for (const auto& [with, program] : cases) {
    // Leaves just this case's call in the record, so index 0 below belongs to it.
    fixture.opener.calls.clear();
    auto opened = open(Json{{"cmd", "open"}, {"path", "https://ab/c"}, {"with", with}});
    ASSERT_TRUE(opened) << with << ": " << opened.error().describe();
    ASSERT_EQ(fixture.opener.calls.size(), 1u);
    EXPECT_EQ(fixture.opener.calls[0].program, program) << with;
    EXPECT_EQ(fixture.opener.calls[0].path, "https://ab/c");
  }
  fixture.opener.calls.clear();
  // A null "with" counts as absent, so no program is passed on.
  ASSERT_TRUE(open(Json::parse(R"({"cmd":"open","path":"https://ab/c","with":null})")));
  ASSERT_EQ(fixture.opener.calls.size(), 1u);
  EXPECT_EQ(fixture.opener.calls[0].program, std::nullopt);
}

TEST_F(ShellOpen, AnUnknownProgramIsReportedAsSentAndBeforeThePattern) {
  // The reader lets these names through, and the error arises when the task runs. "google-chrome"
  // is what the opener receives for "chrome", not a name that can be sent, and an empty name does
  // not mean the default handler. The "ftp" paths would fail the pattern as well, so their result
  // shows that the program is looked up first.
  const std::pair<const char*, const char*> cases[] = {
      {"https://ab/c", "google-chrome"},
      {"https://ab/c", "edge"},
      {"https://ab/c", ""},
      {"https://ab/c", "Fire fox"},
      {"https://ab/c", "chrom\u0130um"},  // lower-cases to "chromi" U+0307 "um", not "chromium"
      {"https://ab/c", "\uFF26\uFF29\uFF32\uFF25\uFF26\uFF2F\uFF38"},  // full-width FIREFOX
      {"ftp://x", "nope"},
      {"ftp://x", "NoPe"},
  };
  for (const auto& [path, with] : cases) {
    auto opened = open(Json{{"cmd", "open"}, {"path", path}, {"with", with}});
    ASSERT_FALSE(opened) << with;
    EXPECT_EQ(opened.error().describe(), std::string("unknown program name: ") + with);
  }
  EXPECT_TRUE(fixture.opener.calls.empty());
}

TEST(ShellReader, RefusesRunningProgramsAndReportsBadShapes) {
  const std::string refusal = allowlist_refusal("shell > execute or shell > sidecar");
  // "killChild" is refused with none of its arguments present, so the refusal does not wait for
  // them. "Shell" gets the ordinary unknown variant text here; the text about a module that is not
  // enabled comes in behind the router.
  const std::pair<const char*, std::string> cases[] = {
      {R"({"cmd":"execute","program":"cmd","args":[]})", refusal},
      {R"({"cmd":"stdinWrite","pid":1,"buffer":"x"})", refusal},
      {R"({"cmd":"killChild"})", refusal},
      {R"({"cmd":"Open","path":"https://ab/c"})",
       "unknown variant `Open`, expected one of `execute`, `stdinWrite`, `killChild`, `open`"},
      {R"({"cmd":"Shell"})",
       "unknown variant `Shell`, expected one of `execute`, `stdinWrite`, `killChild`, `open`"},
      {R"({"cmd":"open"})", "missing field `path`"},
      {R"({"cmd":"open","path":null})", "invalid type: null, expected a string"},
      {R"({"cmd":"open","path":["https://ab"]})", "invalid type: sequence, expected a string"},
      {R"({"cmd":"open","path":"https://ab/c","with":1})", "invalid type: integer `1`, expected a string"},
      {R"({"path":"https://ab/c"})", "missing field `cmd`"},
  };
  for (const auto& [message, error] : cases) {
    auto read = read_shell_command(Json::parse(message));
    ASSERT_FALSE(read) << message;
    EXPECT_EQ(read.error(), error) << message;
  }
  EXPECT_TRUE(read_shell_command(Json::parse(R"({"cmd":"open","path":"https://ab/c","other":{}})")));
}

TEST(UnicodeLower, MapsEveryScriptNotJustAscii) {
  using commands::to_lower_unicode;
  EXPECT_EQ(to_lower_unicode("GOOGLE Chrome"), "google chrome");
  EXPECT_EQ(to_lower_unicode("ÄÖÜ ΣΑΒ Ж"), "äöü σαβ ж");
  EXPECT_EQ(to_lower_unicode("\u212A"), "k");
  EXPECT_EQ(to_lower_unicode("\u0130"), "i\u0307");
  EXPECT_EQ(to_lower_unicode("\U00010400"), "\U00010428");  // four-byte letters too
  // The literal is split because a hex escape takes in as many hex digits as follow, and A is one.
  // 0xFF cannot start a character and 0xC3 lacks its second byte, yet the ASCII letter between
  // them is still lowered.
  EXPECT_EQ(to_lower_unicode("\xFF"
                             "A\xC3"),
            "\xFF"
            "a\xC3");  // stray bytes are kept
}

}  // namespace
}  // namespace qovra
