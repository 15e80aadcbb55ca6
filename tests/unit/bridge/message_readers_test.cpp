/*
 * Holds three readers of bridge messages to one result: the reference reader, the fast reader,
 * which may give up by returning nothing, and the public parse_bridge_message. Each case is a
 * message text with a note of whether the fast reader should take it, and one parameterised test
 * runs all three readers on it. Results are compared as written-out descriptions, so a number of
 * another kind or an error in other words counts as a difference. The cases come in four groups:
 * numbers, strings, structure and long texts.
 */
#include "bridge/message_readers.hpp"

#include <string>

#include <gtest/gtest.h>

#include "support/message_description.hpp"

namespace qovra {
namespace {

using message_readers::parse_fast;
using message_readers::parse_reference;
using testing::describe_message;

// Takes means that the fast reader gave a result, which may itself be an error: MissingField and
// WrongType are taken. GivesUp means that it returned nothing and left the text to the reference.
enum class Fast { Takes, GivesUp };

// `name` becomes part of the gtest test name, so it has to be unique within its group and made of
// letters and digits.
struct Case {
  std::string name;
  std::string text;
  Fast fast;
};

// gtest prints the parameter of a failing test through this. The name alone keeps raw bytes and
// megabyte texts out of the log.
std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

// `field` goes in as raw text, without quoting or checks, so a case can put broken JSON there. The
// rest of the message is well formed, which leaves `field` to decide the outcome.
std::string message_with(std::string_view field) {
  return R"({"cmd":"x","callback":1,"error":2,"v":)" + std::string(field) + "}";
}

// The message object is a level of its own: nested(127) is 128 levels deep and nested(128) is 129.
std::string nested(std::size_t depth) {
  return message_with(std::string(depth, '[') + std::string(depth, ']'));
}

class ReadersAgree : public ::testing::TestWithParam<Case> {};

// Whatever the fast reader gives back is what the reference reader gives,
// and what it gives up the public reader words as the reference does.
TEST_P(ReadersAgree, OnTheWholeMessage) {
  const auto& text = GetParam().text;
  auto reference = describe_message(parse_reference(text));
  auto fast = parse_fast(text);
  if (GetParam().fast == Fast::Takes) {
    // Stops the test here, as the next line looks inside the result.
    ASSERT_TRUE(fast.has_value()) << "the fast reader gave up; the reference read " << reference;
    EXPECT_EQ(describe_message(*fast), reference);
  } else {
    // gtest evaluates the streamed text when the check fails, which is when `fast` does hold a
    // result to describe.
    EXPECT_FALSE(fast.has_value()) << describe_message(*fast);
  }
  // Runs for both kinds of case, so a text the fast reader gives up on still has to come out of
  // the public reader with the reference's result or error text.
  EXPECT_EQ(describe_message(parse_bridge_message(text)), reference);
}

// Many cases sit on either side of a limit: 18446744073709551615 is 2^64-1, the last value a
// 64-bit unsigned integer holds, and the next one has to be a double. 9007199254740993.0 is
// 2^53+1, halfway between two doubles, and rounds to the even one, 9007199254740992. The fast
// reader gives up on 1e400 and 1e-400, which no finite nonzero double can stand for, but takes
// 0e999999999, since zero stays zero under any exponent.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ReadersAgree,
    ::testing::Values(
        Case{"UnsignedMax", message_with("18446744073709551615"), Fast::Takes},
        Case{"PastUnsignedIsDouble", message_with("18446744073709551616"), Fast::Takes},
        Case{"SignedMax", message_with("9223372036854775807"), Fast::Takes},
        Case{"PastSignedMaxIsUnsigned", message_with("9223372036854775808"), Fast::Takes},
        Case{"SignedMin", message_with("-9223372036854775808"), Fast::Takes},
        Case{"PastSignedMinIsDouble", message_with("-9223372036854775809"), Fast::Takes},
        Case{"NegativeZeroIsSignedInteger", message_with("-0"), Fast::Takes},
        Case{"NegativeZeroDouble", message_with("[-0.0,0.0,-0e0,0E-0]"), Fast::Takes},
        Case{"LongIntegerIsDouble", message_with("123456789012345678901234567890123456789"), Fast::Takes},
        Case{"Rounding", message_with("[0.1,1e23,9007199254740993.0,2.5e-3,0.30000000000000004,1E+2]"),
             Fast::Takes},
        Case{"ManyDigitsRoundCorrectly",
             message_with("2.22507385850720113605740979670913197593481954449e-308"), Fast::Takes},
        Case{"Largest", message_with("[1.7976931348623157e308,-1.7976931348623157e308]"), Fast::Takes},
        Case{"SmallestNormal", message_with("2.2250738585072014e-308"), Fast::Takes},
        Case{"Subnormal", message_with("[5e-324,4.9406564584124654e-324,2.225073858507201e-308]"), Fast::Takes},
        Case{"ZeroWithAHugeExponent", message_with("[0e999999999,0.0e-999999999]"), Fast::Takes},
        Case{"Overflow", message_with("1e400"), Fast::GivesUp},
        Case{"NegativeOverflow", message_with("-1e400"), Fast::GivesUp},
        Case{"PastLargestDouble", message_with("1.7976931348623159e308"), Fast::GivesUp},
        Case{"Underflow", message_with("1e-400"), Fast::GivesUp},
        Case{"LeadingZero", message_with("01"), Fast::GivesUp},
        Case{"LeadingPlus", message_with("+1"), Fast::GivesUp},
        Case{"BareFraction", message_with(".5"), Fast::GivesUp},
        Case{"EmptyFraction", message_with("1."), Fast::GivesUp},
        Case{"EmptyExponent", message_with("1e"), Fast::GivesUp},
        Case{"LoneMinus", message_with("-"), Fast::GivesUp},
        Case{"NotANumber", message_with("NaN"), Fast::GivesUp},
        Case{"Infinity", message_with("-Infinity"), Fast::GivesUp},
        Case{"Hex", message_with("0x10"), Fast::GivesUp}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Strings, ReadersAgree,
    ::testing::Values(
        Case{"ShortEscapes", message_with(R"("\"\\\/\b\f\n\r\t")"), Fast::Takes},
        Case{"UnicodeEscapes", message_with(R"(["\u0041\u00e9\u20AC","\u0000","\ud83d\ude00"])"),
             Fast::Takes},
        Case{"RawUtf8", message_with("\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf\x7f\""),
             Fast::Takes},
        Case{"EscapedKeys", R"({"c\u006dd":"x","callback":1,"error":2,"k\ney":"\u00e9"})", Fast::Takes},
        Case{"LoneLeadingSurrogate", message_with(R"("\ud800")"), Fast::GivesUp},
        Case{"LeadingSurrogateThenLetter", message_with(R"("\ud800\u0041")"), Fast::GivesUp},
        Case{"LoneTrailingSurrogate", message_with(R"("\udc00")"), Fast::GivesUp},
        Case{"ShortUnicodeEscape", message_with(R"("\u12")"), Fast::GivesUp},
        Case{"UnknownEscape", message_with(R"("\q")"), Fast::GivesUp},
        Case{"InvalidByte", message_with("\"\xff\""), Fast::GivesUp},
        Case{"Overlong", message_with("\"\xc0\xaf\""), Fast::GivesUp},
        Case{"EncodedSurrogate", message_with("\"\xed\xa0\x80\""), Fast::GivesUp},
        Case{"PastLastCodePoint", message_with("\"\xf4\x90\x80\x80\""), Fast::GivesUp},
        Case{"CutSequence", message_with("\"\xe2\x82\""), Fast::GivesUp},
        Case{"InvalidKey", "{\"\xff\":1,\"cmd\":\"x\",\"callback\":1,\"error\":2}", Fast::GivesUp},
        Case{"ControlCharacter", message_with("\"\x01\""), Fast::GivesUp},
        Case{"RawTab", message_with("\"a\tb\""), Fast::GivesUp},
        Case{"RawNul", message_with(std::string("\"a\0b\"", 5)), Fast::GivesUp},
        Case{"Unclosed", R"({"cmd":"x","callback":1,"error":2,"v":"abc)", Fast::GivesUp}),
    [](const auto& info) { return info.param.name; });

// Repeated keys are split by where they stand. Inside the payload the fast reader handles them
// itself, and the description also compares which repeated key of `message` is reported. A second
// `cmd` or `__hostModule` makes it give up, even when the first was null or a syntax error
// follows. The case with 100,000 brackets runs through all the readers, so each must refuse it
// without running out of stack.
INSTANTIATE_TEST_SUITE_P(
    Structure, ReadersAgree,
    ::testing::Values(
        Case{"Blanks", " \t\r\n{ \"cmd\" :\t\"x\" ,\r\n\"callback\":1,\"error\":2 ,\"v\": [ 1 , { } ] } \n ",
             Fast::Takes},
        Case{"KeysKeepTheirOrder", R"({"z":1,"cmd":"x","a":[true,false,null],"callback":1,"m":{},"error":2})",
             Fast::Takes},
        Case{"RepeatedKeysKeepTheLastValue",
             R"({"cmd":"x","n":"a","message":{"d":{"k":1,"k":2}},"n":"b","callback":1,"error":2})",
             Fast::Takes},
        Case{
            "RepeatedKeyInMessage",
            R"({"cmd":"host","message":{"cmd":"a","x":{"y":1,"y":2},"cmd":"b","cmd":"c"},"callback":1,"error":2})",
            Fast::Takes},
        Case{"RepeatedMessage",
             R"({"cmd":"x","message":{"a":1,"a":2},"message":{"a":1},"callback":1,"error":2})", Fast::Takes},
        Case{"MessageNotAtTop", R"({"cmd":"x","o":{"message":{"a":1,"a":2}},"callback":1,"error":2})",
             Fast::Takes},
        Case{"DeepestAllowed", nested(127), Fast::Takes}, Case{"OneLevelTooDeep", nested(128), Fast::GivesUp},
        Case{"FarTooDeep", nested(100'000), Fast::GivesUp},
        Case{"RepeatedCmd", R"({"cmd":"a","cmd":"b","callback":1,"error":2})", Fast::GivesUp},
        Case{"RepeatedModuleAfterNull",
             R"({"__hostModule":null,"cmd":"a","__hostModule":"App","callback":1,"error":2})", Fast::GivesUp},
        Case{"RepeatedCmdBeforeASyntaxError", R"({"cmd":"a","cmd":"b",})", Fast::GivesUp},
        Case{"MissingField", R"({"cmd":"x","callback":1})", Fast::Takes},
        Case{"WrongType", R"({"cmd":"x","callback":-1,"error":2})", Fast::Takes},
        Case{"NotAnObject", "[1,2]", Fast::Takes}, Case{"Empty", "", Fast::GivesUp},
        Case{"OnlyBlanks", " \n", Fast::GivesUp},
        Case{"TrailingCharacters", message_with("1") + " x", Fast::GivesUp},
        Case{"SecondDocument", message_with("1") + "{}", Fast::GivesUp},
        Case{"TrailingNul", message_with("1") + std::string("\0x", 2), Fast::GivesUp},
        Case{"ByteOrderMark", "\xef\xbb\xbf" + message_with("1"), Fast::GivesUp},
        Case{"TrailingComma", R"({"cmd":"x","callback":1,"error":2,})", Fast::GivesUp},
        Case{"TrailingCommaInArray", message_with("[1,]"), Fast::GivesUp},
        Case{"Comment", "/**/" + message_with("1"), Fast::GivesUp},
        Case{"SingleQuotes", R"({'cmd':"x","callback":1,"error":2})", Fast::GivesUp},
        Case{"MisspeltLiteral", message_with("tru"), Fast::GivesUp}),
    [](const auto& info) { return info.param.name; });

// ErrorFarIn puts its stray character after a string of 1,048,576 letters: having read that much,
// the fast reader must still return nothing and not a partial message.
INSTANTIATE_TEST_SUITE_P(
    Long, ReadersAgree,
    ::testing::Values(
        Case{"PlainString", message_with('"' + std::string(1 << 20, 'x') + '"'), Fast::Takes},
        Case{"StringWithEscapes", message_with([] {
               // The quotes are added by hand because message_with() does not quote its field.
               std::string s = "\"";
               // The raw literal keeps the backslashes, so each round adds six escapes for the
               // reader to decode, the last two forming one surrogate pair.
               for (int i = 0; i < 20'000; ++i) s += R"(Ann's \"drawing\" \\ \u00e9\ud83d\ude00 )";
               return s + '"';
             }()),
             Fast::Takes},
        Case{"LongKey", R"({"cmd":"x","callback":1,"error":2,")" + std::string(100'000, 'k') + "\\n\":1}",
             Fast::Takes},
        Case{"ManyValues", message_with([] {
               // Ids start at -50000 and turn positive at i = 7 (7 * 7919 - 50000 = 5433), so
               // signed and unsigned integers both occur, next to doubles such as 7.25e-3.
               std::string s = "[";
               for (int i = 0; i < 20'000; ++i)
                 s += R"({"id":)" + std::to_string(i * 7919 - 50'000) + R"(,"scale":)" + std::to_string(i) +
                      ".25e-3,\"t\":\"a\\tb\"},";
               // Each object ends with a comma, so a closing null is needed to keep the array
               // valid.
               return s + "null]";
             }()),
             Fast::Takes},
        Case{"ErrorFarIn", message_with('"' + std::string(1 << 20, 'x') + "\" x"), Fast::GivesUp}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace qovra
