/*
 * Checks that version texts are parsed strictly and written back unchanged. Valid texts go through
 * parse and to_string and must come out identical; invalid ones must give an error that quotes the
 * text and carries a cause.
 */
#include "src/config/semver.hpp"

#include <gtest/gtest.h>

namespace qovra {
namespace {

TEST(SemVer, ParsesTheProductVersion) {
  const auto version = SemVer::parse("1.0.1");
  ASSERT_TRUE(version) << version.error().describe();
  EXPECT_EQ(version->major, 1u);
  EXPECT_EQ(version->minor, 0u);
  EXPECT_EQ(version->patch, 1u);
  EXPECT_TRUE(version->pre_release.empty());
  EXPECT_TRUE(version->build.empty());
  EXPECT_EQ(version->to_string(), "1.0.1");
}

TEST(SemVer, ValidTextsRoundTrip) {
  // The last entry has the major number 2^64 - 1, the largest that 64 bits hold.
  for (const char* text : {
           "0.0.0",
           "10.20.30",
           "1.0.0-alpha",
           "1.0.0-alpha.1",
           "1.0.0-0.3.7",
           "1.0.0-x.7.z.92",
           "1.0.0-x-y-z.--",
           "1.0.0-alpha+001",
           "1.0.0+20130313144700",
           "1.0.0-beta+exp.sha.5114f85",
           "1.0.0+21AF26D3----117B344092BD",
           "18446744073709551615.0.0",
       }) {
    const auto version = SemVer::parse(text);
    ASSERT_TRUE(version) << text << ": " << version.error().describe();
    EXPECT_EQ(version->to_string(), text);
  }
  const auto v = SemVer::parse("1.2.3-rc.1+build.07");
  ASSERT_TRUE(v);
  // The extra parentheses are needed: the preprocessor would otherwise split the macro's arguments
  // at the comma inside the braces.
  EXPECT_EQ(v->pre_release, (std::vector<std::string>{"rc", "1"}));
  EXPECT_EQ(v->build, (std::vector<std::string>{"build", "07"})) << "build identifiers may lead with zero";
}

TEST(SemVer, InvalidTextsAreErrorsNamingTheText) {
  // Leading zeros are refused in the three numbers and in a numeric pre-release part such as
  // "-01", though build parts may have them. 18446744073709551616 is 2^64, one too many, and must
  // be an error and not wrap to 0.
  for (const char* text : {
           "",
           "1",
           "1.2",
           "1.2.3.4",
           "v1.2.3",
           " 1.2.3",
           "1.2.3 ",
           "01.2.3",
           "1.02.3",
           "1.2.03",
           "1.2.-3",
           "1.2.3-",
           "1.2.3+",
           "1.2.3-01",
           "1.2.3-alpha..1",
           "1.2.3-alpha_1",
           "1.2.3+build..1",
           "1.2.3+build+2",
           "a.b.c",
           "18446744073709551616.0.0",
           "1.99999999999999999999.0",
       }) {
    const auto version = SemVer::parse(text);
    ASSERT_FALSE(version) << '"' << text << "\" parsed";
    EXPECT_EQ(version.error().text(), "invalid version `" + std::string(text) + "`");
    // The outer text only names the input; the cause is where the reason lives, so it must be
    // present.
    EXPECT_NE(version.error().cause(), nullptr);
  }
}

}  // namespace
}  // namespace qovra
