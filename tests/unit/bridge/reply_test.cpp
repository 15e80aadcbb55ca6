/*
 * Checks the script text that carries a result back to the page, and the ReplyHandle that sends
 * it. The value is written as compact JSON or, for long objects and arrays, as a JSON.parse call
 * on a quoted text; a value that cannot be written goes to the error id as a message. The handle
 * tests use a fake window that records scripts and a UI queue run by hand, which shows what is
 * sent at once and what waits.
 */
#include "bridge/reply.hpp"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bridge_fixture.hpp"

namespace qovra {
namespace {

using testing::parse_reply;

// A success script does not mention the error id, 8. The if keeps a page that lost the function
// from throwing and logs a warning instead.
TEST(ReplyScript, IsTheSixLinesAroundTheCall) {
  EXPECT_EQ(build_reply_script(7, 8, Json(true)),
            "\n"
            "    if (window[\"_7\"]) {\n"
            "      window[\"_7\"](true)\n"
            "    } else {\n"
            "      console.warn(\"[HOST] Couldn't find callback id 7 in window. This happens when the app is "
            "reloaded while C++ is running an asynchronous operation.\")\n"
            "    }");
}

TEST(ReplyScript, WritesValuesAsCompactJson) {
  auto argument = [](const Json& value) { return parse_reply(build_reply_script(1, 2, value))->argument; };
  EXPECT_EQ(argument(nullptr), "null");
  EXPECT_EQ(argument(1.0), "1.0");
  EXPECT_EQ(argument(1.5), "1.5");
  EXPECT_EQ(argument(Json::parse(R"({"b": [1, "é"], "a": {}})")), R"({"b":[1,"é"],"a":{}})");
  EXPECT_EQ(argument("it's \\ \"quoted\""), R"("it's \\ \"quoted\"")");
}

// Plain texts are copied as they are; one character that JSON must escape,
// wherever it stands in a long text, must still be escaped.
TEST(ReplyScript, WritesTextsAsJsonWhereverASpecialCharacterStands) {
  auto argument = [](const Json& value) { return parse_reply(build_reply_script(1, 2, value))->argument; };
  // The lengths include 0 and both sides of 64. Json::dump gives the expected text, so what it
  // leaves bare, such as é, must stay bare here too.
  for (std::size_t length : {0, 1, 63, 64, 65, 200}) {
    std::string plain(length, 'x');
    EXPECT_EQ(argument(plain), Json(plain).dump()) << length;
    for (const std::string& special :
         std::vector<std::string>{"\"", "\\", "\n", std::string(1, '\x1f'), "\x7f", "é", "\u2028"}) {
      for (std::size_t at : {std::size_t{0}, length / 2, length}) {
        std::string text = plain;
        text.insert(at, special);
        EXPECT_EQ(argument(text), Json(text).dump()) << length << " at " << at;
      }
    }
  }
  // Not UTF-8: refused as before, never copied through.
  auto script = build_reply_script(1, 2, std::string(100, 'x') + "\xff");
  EXPECT_NE(script.find("window[\"_2\"]"), std::string::npos);
}

// An object whose compact JSON is exactly `size` bytes and holds apostrophes
// and backslashes.
Json object_of_size(std::size_t size) {
  std::string text = "it's a \\ path";  // written as 14 bytes: the backslash doubles
  Json value = {{"a", text}};
  auto base = value.dump().size();
  // Each x takes one byte in JSON, so the padding brings the text to exactly size. The unpadded
  // object is 22 bytes; a smaller size would wrap the unsigned subtraction.
  text.append(size - base, 'x');
  value["a"] = text;
  EXPECT_EQ(value.dump().size(), size);
  return value;
}

std::string json_parse_call(const std::string& json) {
  std::string out = "JSON.parse('";
  for (char c : json) {
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  return out + "')";
}

// An object of exactly the limit is still a literal; one byte more brings the quoted form. Its
// JSON already holds two backslashes, so the quoted text has four.
TEST(ReplyScript, QuotesObjectsLongerThanTheLiteralLimit) {
  auto at_limit = object_of_size(kLiteralReplyLimit);
  EXPECT_EQ(parse_reply(build_reply_script(1, 2, at_limit))->argument, at_limit.dump());

  auto over = object_of_size(kLiteralReplyLimit + 1);
  auto argument = parse_reply(build_reply_script(1, 2, over))->argument;
  EXPECT_EQ(argument, json_parse_call(over.dump()));
  EXPECT_TRUE(argument.starts_with(R"(JSON.parse('{"a":"it\'s a \\\\ pathxx)")) << argument.substr(0, 40);
}

TEST(ReplyScript, QuotesLongArraysButNeverOtherValues) {
  Json array = Json::array();
  while (array.dump().size() <= kLiteralReplyLimit) array.push_back("it's");
  EXPECT_EQ(parse_reply(build_reply_script(1, 2, array))->argument, json_parse_call(array.dump()));

  // JSON leaves apostrophes alone, so 19998 of them and two quotes make 20000 bytes.
  Json text = std::string(19'998, '\'');
  ASSERT_EQ(text.dump().size(), 20'000U);
  EXPECT_EQ(parse_reply(build_reply_script(1, 2, text))->argument, text.dump());
}

TEST(ReplyScript, UsesTheLiteralWhenTheQuotedTextWouldReachTheLimit) {
  auto json = object_of_size(kLiteralReplyLimit + 1).dump();
  auto escapes = static_cast<std::size_t>(
      std::count_if(json.begin(), json.end(), [](char c) { return c == '\\' || c == '\''; }));
  // Exact length of the quoted form: 14 for the empty call, the JSON, and one byte per escape. It
  // must stay below the limit passed in, so a limit equal to it gives the literal. Passing a small
  // limit avoids building a text near the real one, 1073741822.
  auto quoted_size = std::string_view("JSON.parse('')").size() + json.size() + escapes;
  EXPECT_EQ(parse_reply(build_reply_script_from_json(3, json, quoted_size))->argument, json);
  EXPECT_EQ(parse_reply(build_reply_script_from_json(3, json, quoted_size + 1))->argument,
            json_parse_call(json));
  EXPECT_EQ(kQuotedReplyLimit, (std::size_t{1} << 30) - 2);
}

// The byte ff comes after a and b, hence index 2.
TEST(ReplyScript, SendsAValueThatCannotBeWrittenToTheErrorId) {
  auto reply = parse_reply(build_reply_script(5, 6, Json{{"title", "ab\xff"}}));
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->id, 6U);
  EXPECT_EQ(reply->argument, R"("invalid UTF-8 byte at index 2: 0xFF")");
}

TEST(ReplyScript, WritesTheWidestIdInDecimal) {
  auto reply = parse_reply(build_reply_script(18446744073709551615U, 1, Json(0)));
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->id, 18446744073709551615U);
}

// window is built from ui and host, so it must be declared after them; being last, it is also
// destroyed first.
struct ReplyHandleTest : ::testing::Test {
  testing::ManualUi ui;
  testing::FakeWindowHost host;
  std::shared_ptr<Window> window = std::make_shared<Window>("main", ui, &host);
};

TEST_F(ReplyHandleTest, ResolvesThroughTheSuccessIdAndRejectsThroughTheErrorId) {
  std::move(ReplyHandle(window, 1, 2)).resolve(Json("done"));
  std::move(ReplyHandle(window, 3, 4)).reject(Json("failed"));
  ASSERT_EQ(host.scripts.size(), 2U);
  EXPECT_EQ(parse_reply(host.scripts[0])->id, 1U);
  EXPECT_EQ(parse_reply(host.scripts[0])->argument, R"("done")");
  EXPECT_EQ(parse_reply(host.scripts[1])->id, 4U);
  EXPECT_EQ(parse_reply(host.scripts[1])->argument, R"("failed")");
}

// Moving passes the right to reply on to the new handle. Once that has resolved, its reject is
// ignored, so only the 2 arrives.
TEST_F(ReplyHandleTest, SettlesOnceAndAMovedFromHandleSendsNothing) {
  ReplyHandle reply(window, 1, 2);
  ReplyHandle moved = std::move(reply);
  std::move(reply).resolve(Json(1));  // NOLINT(bugprone-use-after-move): the point of the test
  std::move(moved).resolve(Json(2));
  std::move(moved).reject(Json(3));
  ASSERT_EQ(host.scripts.size(), 1U);
  EXPECT_EQ(parse_reply(host.scripts[0])->argument, "2");

  { ReplyHandle dropped(window, 5, 6); }
  // A handle dropped unsettled sends nothing by itself, so the count stays at 1.
  EXPECT_EQ(host.scripts.size(), 1U);
}

TEST_F(ReplyHandleTest, HandsRepliesFromWorkersToTheUiThreadInOrder) {
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i)
      std::move(ReplyHandle(window, static_cast<CallbackId>(i), 99)).resolve(Json(i));
  });
  // The join comes before host.scripts is read, so the worker cannot touch it meanwhile. The list
  // is still empty because the replies wait for run_pending.
  worker.join();
  EXPECT_TRUE(host.scripts.empty());
  ui.run_pending();
  ASSERT_EQ(host.scripts.size(), 3U);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(parse_reply(host.scripts[i])->id, i);
}

// Tries a direct reply and one from a worker. run_pending comes before the check, so that a reply
// left in the queue would have its chance to show up.
TEST_F(ReplyHandleTest, IgnoresAWindowThatIsGone) {
  window->detach();
  std::move(ReplyHandle(window, 1, 2)).resolve(Json(true));
  std::thread worker([&] { std::move(ReplyHandle(window, 1, 2)).resolve(Json(true)); });
  worker.join();
  ui.run_pending();
  EXPECT_TRUE(host.scripts.empty());
}

}  // namespace
}  // namespace qovra
