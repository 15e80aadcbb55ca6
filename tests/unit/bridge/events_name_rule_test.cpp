/*
 * Runs is_valid_name over a table of names and over byte sequences given with their length.
 */
#include "bridge/events/name_rule.hpp"

#include <gtest/gtest.h>

namespace qovra {
namespace {

struct NameCase {
  const char* name;
  bool valid;
};

// The four marks are `/`, `:`, `-` and `_`; an empty name passes.
TEST(NameRule, LettersAndDigitsInTheUnicodeSenseAndFourMarks) {
  const NameCase cases[] = {
      {"", true},          {"a/b:c-d_e", true},      {"host://file-drop-hover", true},
      {"Ünïcödé", true},   {"日本語イベント", true}, {"событие", true},
      {"किताब", true},  // vowel signs count as letters
      {"٣٤٥", true},    // Arabic-Indic digits
      {"a b", false},      {"a.b", false},           {"a'b", false},
      {"a\\b", false},     {"a\"b", false},          {"a\nb", false},
      {"a\u2028b", false}, {"a\u2029b", false},      {"<script>", false},
      {"a😀", false},       {"tab\t", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_name(c.name), c.valid) << c.name;
}

TEST(NameRule, RefusesTextThatIsNotUtf8) {
  EXPECT_FALSE(is_valid_name(std::string_view("ab\xff", 3)));
  EXPECT_FALSE(is_valid_name(std::string_view("\xed\xa0\x80", 3)));  // an encoded lone surrogate
  // The length carries the view past the NUL; built from the pointer alone it would be just `a`,
  // which is a valid name.
  EXPECT_FALSE(is_valid_name(std::string_view("a\0b", 3)));
}

}  // namespace
}  // namespace qovra
