/*
 * Checks render_template, which fills placeholders in script text, and script_json, which writes a
 * value as JSON for use inside a script. Raw placeholders go in as they are, while values become a
 * JSON.parse call on a quoted text. The expected strings show how much escaping each path adds.
 */
#include "bridge/template.hpp"

#include <gtest/gtest.h>

namespace qovra {
namespace {

TEST(RenderTemplate, RawPlaceholdersInsertTheirTextUnchangedAtEveryOccurrence) {
  auto out = render_template("a(__RAW_x__) b(__RAW_x__) c(__RAW_y__)",
                             {Placeholder::raw("x", "it's \\ \"raw\""), Placeholder::raw("y", "")});
  EXPECT_EQ(out, "a(it's \\ \"raw\") b(it's \\ \"raw\") c()");
}

// One backslash in the value becomes two in the JSON text and four inside the quoted literal.
TEST(RenderTemplate, ValuePlaceholdersBecomeAQuotedJsonParseCall) {
  Json value = Json::object();
  value["pattern"] = "brownfield";
  EXPECT_EQ(render_template("x = __TEMPLATE_pattern__", {Placeholder::value("pattern", value)}),
            R"(x = JSON.parse('{"pattern":"brownfield"}'))");
  // Backslashes and apostrophes of the JSON text are escaped for the quotes.
  EXPECT_EQ(render_template("__TEMPLATE_v__", {Placeholder::value("v", Json("it's a\\b \"q\""))}),
            R"(JSON.parse('"it\'s a\\\\b \\"q\\""'))");
}

// The text put in for a spells the placeholder for b and must stay; only the one in the template
// is filled.
TEST(RenderTemplate, InsertedTextIsNotSearchedAgain) {
  EXPECT_EQ(render_template("__RAW_a__|__RAW_b__",
                            {Placeholder::raw("a", "__RAW_b__"), Placeholder::raw("b", "B")}),
            "__RAW_b__|B");
}

// With three leading underscores the match starts at the second, so one is left before A.
TEST(RenderTemplate, LeavesUnknownPlaceholdersAndLookalikesAlone) {
  EXPECT_EQ(render_template("__RAW_other__ __HOST__ ___RAW_a__ __RAW_a", {Placeholder::raw("a", "A")}),
            "__RAW_other__ __HOST__ _A __RAW_a");
}

TEST(ScriptJson, EscapesWhatCouldEndALiteralOrAScript) {
  Json payload = Json::array({"it's", "back\\slash", "</script><script>x()</script>",
                              "line\u2028para\u2029end", "quote\"", "new\nline"});
  EXPECT_EQ(
      script_json(payload),
      R"(["it's","back\\slash","<\/script><script>x()<\/script>","line\u2028para\u2029end","quote\"","new\nline"])");
}

// Each bad byte gets its own U+FFFD, which is EF BF BD in UTF-8: one for ff, three for the
// surrogate.
TEST(ScriptJson, KeepsKeyOrderAndReplacesTextThatIsNotUtf8) {
  Json payload = Json::object();
  payload["z"] = 1;
  payload["a"] = std::string("bad\xff");
  payload["s"] = std::string("\xed\xa0\x80");  // a lone surrogate, encoded as if it were a character
  EXPECT_EQ(script_json(payload),
            "{\"z\":1,\"a\":\"bad\xEF\xBF\xBD\",\"s\":\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"}");
}

}  // namespace
}  // namespace qovra
