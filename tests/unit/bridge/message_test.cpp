/*
 * Feeds JSON texts to parse_bridge_message and checks both outcomes. Refused texts go through one
 * parameterized test, with a table for wrong fields and a table for broken JSON. In accepted texts
 * cmd, __hostModule, callback and error must become members of their own and the other fields the
 * payload. The remaining tests cover the nesting limit and repeated keys, which are refused,
 * remembered or overwritten depending on where they stand.
 */
#include "bridge/message.hpp"

#include <string>

#include <gtest/gtest.h>

namespace qovra {
namespace {

struct Refused {
  std::string text;
  std::string message;
};

class RefusedMessage : public ::testing::TestWithParam<Refused> {};

// The fatal assertion leaves the test before error() is read from a result that holds a value.
TEST_P(RefusedMessage, ReadsAsTheReadersOwnMessage) {
  auto parsed = parse_bridge_message(GetParam().text);
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(parsed.error(), GetParam().message);
}

// These texts are sound JSON, and their messages carry no position. 18446744073709551616 is one
// past the largest u64, so it is read, and reported, as a floating point number. A repeated
// routing field is refused even when both values agree, and a null __hostModule already counts as
// the first of two.
INSTANTIATE_TEST_SUITE_P(
    Fields, RefusedMessage,
    ::testing::Values(
        Refused{R"({"callback":1,"error":2})", "missing field `cmd`"},
        Refused{R"({"cmd":"greet","error":2})", "missing field `callback`"},
        Refused{R"({"cmd":"greet","callback":1})", "missing field `error`"},
        Refused{R"({"cmd":5,"callback":1,"error":2})", "invalid type: integer `5`, expected a string"},
        Refused{R"({"cmd":"host","__hostModule":[],"callback":1,"error":2})",
                "invalid type: sequence, expected a string"},
        Refused{R"({"cmd":"greet","callback":-1,"error":2})", "invalid value: integer `-1`, expected u64"},
        Refused{R"({"cmd":"greet","callback":1.5,"error":2})",
                "invalid type: floating point `1.5`, expected u64"},
        Refused{R"({"cmd":"greet","callback":"1","error":2})", "invalid type: string \"1\", expected u64"},
        Refused{R"({"cmd":"greet","callback":1,"error":null})", "invalid type: null, expected u64"},
        Refused{R"({"cmd":"greet","callback":18446744073709551616,"error":2})",
                "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
        Refused{R"([1,2])", "invalid type: sequence, expected struct BridgeMessage"},
        Refused{R"("text")", "invalid type: string \"text\", expected struct BridgeMessage"},
        Refused{R"({"cmd":"a","cmd":"b","callback":1,"error":2})", "duplicate field `cmd`"},
        Refused{R"({"cmd":"a","callback":1,"error":2,"callback":3})", "duplicate field `callback`"},
        Refused{R"({"cmd":"a","error":2,"callback":1,"error":2})", "duplicate field `error`"},
        Refused{R"({"__hostModule":null,"cmd":"a","__hostModule":"App","callback":1,"error":2})",
                "duplicate field `__hostModule`"}));

INSTANTIATE_TEST_SUITE_P(
    Syntax, RefusedMessage,
    ::testing::Values(
        Refused{"", "EOF while parsing a value at line 1 column 0"},
        Refused{R"({"cmd":"greet",)", "EOF while parsing an object at line 1 column 15"},
        Refused{R"({"a":[1,2)", "EOF while parsing a list at line 1 column 9"},
        Refused{R"({"a":"abc)", "EOF while parsing a string at line 1 column 9"},
        Refused{R"({"cmd" "greet"})", "expected `:` at line 1 column 14"},
        Refused{R"({"cmd":"greet" "callback":1})", "expected `,` or `}` at line 1 column 25"},
        Refused{R"({"a":[1 2]})", "expected `,` or `]` at line 1 column 9"},
        Refused{R"({"cmd":"a",})", "trailing comma at line 1 column 12"},
        Refused{R"({"a":[1,]})", "trailing comma at line 1 column 9"},
        Refused{R"({1:2})", "key must be a string at line 1 column 2"},
        Refused{R"({} x)", "trailing characters at line 1 column 4"},
        Refused{R"({"a":tru})", "expected value at line 1 column 9"},
        Refused{"{\n  \"cmd\": x}", "expected value at line 2 column 10"},
        Refused{"{\"a\":\"\x01\"}",
                "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 7"},
        Refused{R"({"a":"\q"})", "invalid escape at line 1 column 8"},
        Refused{R"({"a":"\ud800"})", "lone leading surrogate in hex escape at line 1 column 13"},
        Refused{"{\"a\":\"\xff\"}", "invalid unicode code point at line 1 column 7"},
        Refused{R"({"a":-})", "invalid number at line 1 column 7"},
        Refused{R"({"a":1e999})", "number out of range at line 1 column 10"}));

// 4294967296 is 2 to the power 32, so an error id cut to 32 bits would come out as 0. The payload
// keeps the order of the text although routing fields stood in between.
TEST(BridgeMessage, CollectsEveryOtherFieldAsThePayloadInOrder) {
  auto parsed = parse_bridge_message(
      R"({"z":1,"cmd":"host","__hostModule":"App","callback":7,"message":{"cmd":"getAppVersion"},"error":4294967296,"a":null})");
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_EQ(parsed->cmd, "host");
  EXPECT_EQ(parsed->host_module, "App");
  EXPECT_EQ(parsed->callback, 7U);
  EXPECT_EQ(parsed->error, 4294967296U);
  EXPECT_EQ(parsed->payload.dump(), R"({"z":1,"message":{"cmd":"getAppVersion"},"a":null})");
  EXPECT_FALSE(parsed->duplicate_in_message.has_value());
}

// 18446744073709551615 is the largest u64. With no other fields the payload is an empty object,
// not null.
TEST(BridgeMessage, ReadsTheWidestIdsAndANullModule) {
  auto parsed = parse_bridge_message(
      R"({"cmd":"greet","__hostModule":null,"callback":18446744073709551615,"error":-0})");
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_FALSE(parsed->host_module.has_value());
  EXPECT_EQ(parsed->callback, 18446744073709551615U);
  EXPECT_EQ(parsed->error, 0U);
  EXPECT_EQ(parsed->payload, Json::object());
}

// Such a repeat does not refuse the text. Here y repeats one level too deep to count, and x
// repeats only after cmd has.
TEST(BridgeMessage, RemembersAKeyRepeatedDirectlyInsideTheModuleCommand) {
  auto parsed = parse_bridge_message(
      R"({"cmd":"host","message":{"cmd":"a","x":{"y":1,"y":2},"cmd":"b","x":3,"cmd":"c"},"callback":1,"error":2})");
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_EQ(parsed->duplicate_in_message, "cmd");
}

// The later name wins but stays in the first one's place, ahead of message. k repeats inside data,
// not directly inside message, so it is not reported.
TEST(BridgeMessage, KeepsTheLastValueOfDeeperOrOtherRepeatedKeys) {
  auto parsed = parse_bridge_message(
      R"({"cmd":"x","name":"a","message":{"data":{"k":1,"k":2}},"name":"b","callback":1,"error":2})");
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_EQ(parsed->payload.dump(), R"({"name":"b","message":{"data":{"k":2}}})");
  EXPECT_FALSE(parsed->duplicate_in_message.has_value());
}

// Only the first message repeats a key, so what was remembered must be dropped when the second
// replaces it. In the other text, message sits inside another field and is an ordinary key.
TEST(BridgeMessage, ARepeatedMessageFieldTakesTheLastOneWithItsOwnKeys) {
  auto parsed = parse_bridge_message(
      R"({"cmd":"x","message":{"a":1,"a":2},"message":{"a":1,"b":2},"callback":1,"error":2})");
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_EQ(parsed->payload["message"].dump(), R"({"a":1,"b":2})");
  EXPECT_FALSE(parsed->duplicate_in_message.has_value());

  auto nested =
      parse_bridge_message(R"({"cmd":"x","other":{"message":{"a":1,"a":2}},"callback":1,"error":2})");
  ASSERT_TRUE(nested.has_value()) << nested.error();
  EXPECT_FALSE(nested->duplicate_in_message.has_value());
}

TEST(BridgeMessage, ALargeObjectKeepsEachKeysFirstPlaceAndLastValue) {
  std::string text = R"({"cmd":"x","callback":1,"error":2,"o":{)";
  Json expected = Json::object();
  // Writes the same pair to the text and to expected. Assigning to a key that expected already
  // holds changes the value and leaves its place, which is the rule checked here.
  auto add = [&](const std::string& key, const Json& value) {
    text += Json(key).dump() + ":" + value.dump() + ",";
    expected[key] = value;
  };
  for (int i = 0; i < 100; ++i) {
    add("k" + std::to_string(i), i);
    if (i % 7 == 0) add("k" + std::to_string(i / 2), "again " + std::to_string(i));
  }
  add("k0", "last");
  // The last comma becomes the brace that closes o; the next brace closes the message.
  text.back() = '}';
  text += "}";
  auto parsed = parse_bridge_message(text);
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_EQ(parsed->payload["o"].dump(), expected.dump());
}

std::string nested_arrays(std::size_t depth) {
  return R"({"cmd":"x","callback":1,"error":2,"deep":)" + std::string(depth, '[') + std::string(depth, ']') +
         "}";
}

// 127 arrays and the object make 128 levels, the most that is read. The million brackets show that
// a very deep text also returns an error instead of exhausting the stack.
TEST(BridgeMessage, RefusesNestingDeeperThanTheReaderAllows) {
  // The message object itself is the first level.
  EXPECT_TRUE(parse_bridge_message(nested_arrays(127)).has_value());
  auto deep = parse_bridge_message(nested_arrays(128));
  ASSERT_FALSE(deep.has_value());
  EXPECT_EQ(deep.error(), "recursion limit exceeded");
  EXPECT_FALSE(parse_bridge_message(nested_arrays(1'000'000)).has_value());
}

}  // namespace
}  // namespace qovra
