/*
 * Checks how a suggested download name becomes a single usable file name, and how a number is
 * worked into it. The cases fix which parts are cut or replaced, how long names are shortened, and
 * where the number goes.
 */
#include "host/file_names.hpp"

#include <gtest/gtest.h>

namespace qovra {
namespace {

TEST(FileNames, SuggestedNamesBecomePlainSafeNames) {
  // What follows the last slash or backslash is kept, leading dots and spaces go, and "download"
  // stands in when nothing is left. An unwanted character becomes one underscore however long its
  // encoding, but invalid input gives one per byte, so FF C0 AF turns into three. Some literals
  // are split because a hex escape would swallow a following letter such as b or c.
  const std::pair<std::string, std::string> cases[] = {
      {"report.pdf", "report.pdf"},
      {"../../.bashrc", "bashrc"},
      {"/etc/passwd", "passwd"},
      {"C:\\Users\\x\\evil.exe", "evil.exe"},
      {"dir/", "download"},
      {"..", "download"},
      {"", "download"},
      {" . .hidden ", "hidden"},
      {"a\nb\x7f"
       "c.txt",
       "a_b_c.txt"},
      {"\xC2\x85x", "_x"},                            // C1 control
      {"bad\xFF\xC0\xAF.txt", "bad___.txt"},          // invalid, overlong
      {"\xED\xA0\x80.txt", "___.txt"},                // surrogate
      {"photo\xE2\x80\xAEgpj.exe", "photo_gpj.exe"},  // right-to-left override
      {"\xC3\xBC"
       "ber na\xC3\xAFve.txt",
       "\xC3\xBC"
       "ber na\xC3\xAFve.txt"},
      {"\xF0\x9F\x98\x80.png", "\xF0\x9F\x98\x80.png"},
      {"trailing.dots...", "trailing.dots..."},
  };
  for (const auto& [suggested, safe] : cases) EXPECT_EQ(safe_file_name(suggested), safe) << suggested;
}

TEST(FileNames, LongNamesAreShortenedOnACharacterBoundaryKeepingTheExtension) {
  std::string umlauts;
  for (int i = 0; i < 150; ++i) umlauts += "\xC3\xBC";  // 300 bytes
  std::string name = safe_file_name(umlauts + ".tar.gz");
  EXPECT_LE(name.size(), kMaxFileNameBytes);
  EXPECT_TRUE(name.ends_with("\xC3\xBC.tar.gz")) << name;
  // Each umlaut takes two bytes and ".tar.gz" takes seven, so an uncut name has an odd size. An
  // even size would mean half an umlaut was left.
  EXPECT_EQ(name.size() % 2, (std::string(".tar.gz").size()) % 2) << "no half character";

  // This extension is itself over the limit and cannot be kept whole, so the name is cut to
  // exactly the limit.
  std::string long_extension = safe_file_name("a." + std::string(300, 'x'));
  EXPECT_EQ(long_extension.size(), kMaxFileNameBytes);
  EXPECT_EQ(safe_file_name(std::string(kMaxFileNameBytes, 'n')).size(), kMaxFileNameBytes);
}

TEST(FileNames, NumbersGoBeforeTheExtension) {
  // Zero leaves the name alone. ".tar.gz" is treated as one extension, yet "v1.2.zip" splits
  // before ".zip".
  const std::tuple<std::string, unsigned, std::string> cases[] = {
      {"report.pdf", 0, "report.pdf"},
      {"report.pdf", 1, "report (1).pdf"},
      {"report.pdf", 12, "report (12).pdf"},
      {"archive.tar.gz", 2, "archive (2).tar.gz"},
      {"notes", 1, "notes (1)"},
      {"v1.2.zip", 1, "v1.2 (1).zip"},
  };
  for (const auto& [name, n, numbered] : cases) EXPECT_EQ(numbered_file_name(name, n), numbered) << name << n;
}

}  // namespace
}  // namespace qovra
