/*
 * Exercises the compiled pattern that decides which addresses match. Most tests take the same
 * pattern from compiled() and differ in the subjects they feed it: ordinary text, bytes that are
 * not UTF-8, and many subjects from several threads at once. A pattern that does not compile is
 * expected back as an error.
 */
#include "src/config/open_pattern.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace qovra {
namespace {

constexpr const char* kSource = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

OpenPattern compiled() {
  auto pattern = OpenPattern::compile(kSource);
  EXPECT_TRUE(pattern) << pattern.error().describe();
  return std::move(*pattern);
}

TEST(OpenPattern, AcceptsTheFourSchemePartsFollowedByAWordCharacterAndMore) {
  const OpenPattern pattern = compiled();
  struct Case {
    std::string subject;
    bool matches;
  };
  const Case cases[] = {
      {"mailto:ab", true},
      {"mailto:a", false},
      {"mailto:", false},
      {"tel:12", true},
      {"tel:+12", false},
      {"https://x", false},
      {"https://x/", true},
      {"http://ab", true},
      {"https://ab", true},
      {"https:///ab", false},
      {"HTTPS://ab", false},
      {"Mailto:ab", false},
      {" https://ab", false},
      {"ftp://ab", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"data:text/html,hi", false},
      {"https://ab\nmore", true},
      {"https://a\nb", false},
      {"https://a\rb", true},
      {"https://\xc3\xbc\xc3\xa9", true},          // ü é
      {"https://\xe4\xbe\x8b\xe5\xad\x90", true},  // 例子
      {"https://\xd9\xa3x", true},                 // Arabic-Indic digit three
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pattern.matches(c.subject), c.matches) << '"' << c.subject << '"';
  }
  EXPECT_EQ(pattern.source(), kSource);
}

TEST(OpenPattern, TextThatIsNotUtf8NeverMatches) {
  const OpenPattern pattern = compiled();
  // In order: a byte that UTF-8 never uses, a lead byte with nothing after it, an encoded
  // surrogate, and an overlong slash. Three of them already satisfy the pattern before the bad
  // bytes, so it is the encoding that refuses them.
  for (const char* subject :
       {"https://ab\xff", "https://ab\xc3", "https://\xed\xa0\x80x", "mailto:ab\xc0\xaf"}) {
    EXPECT_FALSE(pattern.matches(subject)) << subject;
  }
}

TEST(OpenPattern, AnInvalidPatternIsAnErrorWithTheEnginesReason) {
  const auto pattern = OpenPattern::compile("^(unclosed");
  ASSERT_FALSE(pattern);
  EXPECT_NE(pattern.error().describe().find("missing closing parenthesis"), std::string::npos)
      << pattern.error().describe();
}

TEST(OpenPattern, ManyThreadsMatchAtOnce) {
  const OpenPattern pattern = compiled();
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  // Eight threads make 2000 rounds of two matches, 32,000 calls on one pattern without a lock.
  // Wrong answers go into an atomic counter that is read after the joins.
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        if (!pattern.matches("https://example.com/" + std::to_string(i))) ++wrong;
        if (pattern.matches("ftp://example.com/" + std::to_string(i))) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace qovra
