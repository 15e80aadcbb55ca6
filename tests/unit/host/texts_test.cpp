#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/catalogue_language.hpp"
#include "host/mo_catalogue.hpp"
#include "host/plural_rule.hpp"
#include "host/text_format.hpp"
#include "resources/mo_test_big_endian.hpp"
#include "resources/mo_test_little_endian.hpp"

namespace qovra {
namespace {

TEST(MoCatalogue, ReadsWhatMsgfmtMadeInEitherByteOrder) {
  for (std::string_view bytes : {resources::mo_test_little_endian, resources::mo_test_big_endian}) {
    auto catalogue = MoCatalogue::parse(bytes);
    ASSERT_TRUE(catalogue) << catalogue.error().describe();
    EXPECT_STREQ(catalogue->find("Try again"), "Spróbuj ponownie");
    // The same English words, told apart by their context.
    EXPECT_STREQ(catalogue->find("Open"), "Otwórz");
    EXPECT_STREQ(catalogue->find("Open", "verb"), "Otwieraj");
    EXPECT_STREQ(catalogue->find(".", "sentence end"), "。");
    EXPECT_EQ(catalogue->find("."), nullptr);
    EXPECT_EQ(catalogue->find("Open", "noun"), nullptr);
    EXPECT_STREQ(catalogue->find("Copy %1$s to %2$s"), "Do %2$s skopiuj %1$s");
    // Missing, a prefix of a msgid, fuzzy or untranslated: none.
    for (const char* absent : {"Try", "Try again!", "", "Stale", "Untranslated", "%lu files"})
      EXPECT_EQ(catalogue->find(absent), nullptr) << absent;
    // The catalogue's own rule picks among its three forms.
    const std::pair<unsigned long, const char*> counts[] = {
        {1, "%lu plik"},    {2, "%lu pliki"},  {4, "%lu pliki"},    {5, "%lu plików"},   {0, "%lu plików"},
        {12, "%lu plików"}, {22, "%lu pliki"}, {112, "%lu plików"}, {1001, "%lu plików"}};
    for (const auto& [n, form] : counts) EXPECT_STREQ(catalogue->find_plural("%lu file", n), form) << n;
    EXPECT_EQ(catalogue->find_plural("%lu folder", 2), nullptr);
  }
}

// A little-endian catalogue of one entry, "a" -> "b", laid out by hand so
// each case can break one thing.
std::string one_entry() {
  std::string file;
  const auto word = [&file](std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  word(0x950412de);  // magic
  word(0);           // revision
  word(1);           // one text
  word(28);          // originals' table
  word(36);          // translations' table
  word(0);           // no hash table
  word(0);
  word(1);  // "a" at 44
  word(44);
  word(1);  // "b" at 46
  word(46);
  file += std::string("a\0b\0", 4);
  return file;
}

TEST(MoCatalogue, RefusesWhatIsNoCatalogueOrLiesOutsideItself) {
  const std::string good = one_entry();
  auto parsed = MoCatalogue::parse(good);
  ASSERT_TRUE(parsed) << parsed.error().describe();
  EXPECT_STREQ(parsed->find("a"), "b");

  const auto with = [&good](std::size_t at, char byte) {
    std::string changed = good;
    changed[at] = byte;
    return changed;
  };
  const std::pair<std::string, const char*> bad[] = {
      {"", "empty"},
      {good.substr(0, 27), "shorter than the header"},
      {with(0, 0x00), "another magic"},
      {with(6, 2), "revision 2"},
      {with(8, 9), "more texts than the tables hold"},
      {with(12, static_cast<char>(0xF0)), "table past the end"},
      {with(32, 60), "text past the end"},
      {with(28, 4), "text longer than its room"},
      {with(45, 'x'), "text without its zero"},
      {good.substr(0, good.size() - 1), "translation cut short"},
  };
  for (const auto& [bytes, what] : bad) EXPECT_FALSE(MoCatalogue::parse(bytes)) << what;
}

TEST(PluralRule, EvaluatesTheRulesCatalogueHeadersGive) {
  struct Case {
    const char* header;
    std::vector<std::size_t> forms_for_0_to_5;
  };
  const Case cases[] = {
      {"nplurals=2; plural=(n != 1);", {1, 0, 1, 1, 1, 1}},
      {"nplurals=2; plural=(n > 1);", {0, 0, 1, 1, 1, 1}},
      {"nplurals=1; plural=0;", {0, 0, 0, 0, 0, 0}},
      {" plural=n>=2 ;nplurals = 2 ", {0, 0, 1, 1, 1, 1}},
      {"nplurals=3; plural=n==1 ? 0 : n==2 ? 1 : 2;", {2, 0, 1, 2, 2, 2}},
      {"nplurals=3; plural=!(n%2) + (n-1)/4 * 0 + !!n;", {1, 1, 2, 1, 2, 1}},
      // A form past the last one the rule has falls back to the first.
      {"nplurals=2; plural=n;", {0, 1, 0, 0, 0, 0}},
      // Division by zero picks the first form instead of ending the program.
      {"nplurals=2; plural=1/(n-1) + n%0;", {0, 0, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    auto rule = PluralRule::parse(c.header);
    ASSERT_TRUE(rule) << c.header;
    std::vector<std::size_t> forms;
    for (unsigned long n = 0; n <= 5; ++n) forms.push_back(rule->form_for(n));
    EXPECT_EQ(forms, c.forms_for_0_to_5) << c.header;
  }
  EXPECT_EQ(PluralRule().form_for(1), 0u);
  EXPECT_EQ(PluralRule().form_for(7), 1u);
  for (const char* bad : {"", "nplurals=2;", "plural=n!=1;", "nplurals=0; plural=0;", "nplurals=x; plural=0;",
                          "nplurals=2; plural=(n != 1;", "nplurals=2; plural=n ? 1;", "nplurals=2; plural=m;",
                          "nplurals=2; plural=n + ;", "nplurals=2; plural=n 1;"})
    EXPECT_FALSE(PluralRule::parse(bad)) << bad;
  // Nesting deep enough to exhaust the stack is refused, not followed.
  EXPECT_FALSE(
      PluralRule::parse("nplurals=2; plural=" + std::string(100000, '(') + "n" + std::string(100000, ')')));
  EXPECT_FALSE(PluralRule::parse("nplurals=2; plural=" + std::string(100000, '!') + "n"));
}

TEST(CatalogueLanguage, TheFirstLanguageACatalogueSpeaksWins) {
  const std::string_view available[] = {"de", "es", "fr", "ja", "pt_BR", "zh_CN"};
  struct Case {
    std::vector<std::string> preferred;
    std::optional<std::string_view> chosen;
  };
  const Case cases[] = {
      {{"de-DE"}, "de"},
      {{"de-AT", "en-US"}, "de"},
      {{"de"}, "de"},
      {{"pt-BR"}, "pt_BR"},
      {{"pt_BR"}, "pt_BR"},
      {{"PT-br"}, "pt_BR"},
      // Portugal's Portuguese is not Brazil's: the next language.
      {{"pt-PT", "es-MX"}, "es"},
      {{"pt-PT"}, std::nullopt},
      {{"zh-CN"}, "zh_CN"},
      {{"zh-Hans-CN"}, "zh_CN"},
      {{"zh-Hans"}, "zh_CN"},
      {{"zh-SG"}, "zh_CN"},
      {{"zh-TW", "ja-JP"}, "ja"},
      {{"zh-Hant-HK"}, std::nullopt},
      {{"fr-CA"}, "fr"},
      {{"de_DE.UTF-8"}, "de"},
      // English first keeps the texts as written, whatever follows.
      {{"en-US", "de-DE"}, std::nullopt},
      {{"en-GB"}, std::nullopt},
      {{"nl-NL", "sv-SE", "fr-FR"}, "fr"},
      {{"nl-NL"}, std::nullopt},
      {{}, std::nullopt},
      {{"", "x", "1234", "de-DE"}, "de"},
  };
  for (const Case& c : cases) {
    std::string list;
    for (const auto& name : c.preferred) list += name + " ";
    EXPECT_EQ(choose_catalogue(c.preferred, available), c.chosen) << list;
  }
}

TEST(TextFormat, FillsDirectivesInTheTranslationsOrder) {
  EXPECT_EQ(format_text("%s of %s", "1 MB", std::string("3 MB")), "1 MB of 3 MB");
  EXPECT_EQ(format_text("Do %2$s skopiuj %1$s", "a.txt", "b"), "Do b skopiuj a.txt");
  EXPECT_EQ(format_text("%lu plików, %d, %i, %zu, %llu", 5ul, -3, 7, std::size_t{8}, 9ull),
            "5 plików, -3, 7, 8, 9");
  EXPECT_EQ(format_text("100%% of %u", 4u), "100% of 4");
  EXPECT_EQ(format_text("no directives"), "no directives");
  // A directive without its argument, or one this does not know, stays
  // as written; a mismatched type prints the argument as it is.
  EXPECT_EQ(format_text("%s and %s", "one"), "one and %s");
  EXPECT_EQ(format_text("%3$s", "a", "b"), "%3$s");
  EXPECT_EQ(format_text("%x %f %", 1, 2), "%x %f %");
  EXPECT_EQ(format_text("%d", "text"), "text");
  EXPECT_EQ(format_text("%s", 12), "12");
  EXPECT_EQ(format_text("%s", static_cast<const char*>(nullptr)), "");
  EXPECT_EQ(format_text("%0$s", "a"), "%0$s");
}

}  // namespace
}  // namespace qovra
