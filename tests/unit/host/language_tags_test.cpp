/*
 * Checks the conversion of system locale names into language tags, first one name at a time and
 * then for a whole preference list. A name that is not a locale gives no tag, and the list version
 * leaves it out.
 */
#include "host/language_tags.hpp"

#include <gtest/gtest.h>

namespace qovra {
namespace {

TEST(LanguageTags, LocaleNamesBecomeTags) {
  struct Case {
    const char* name;
    std::optional<std::string> tag;
  };
  // The codeset after the dot is dropped. The modifier after @ decides more: a script goes between
  // language and region, a variant goes last, and "euro" adds nothing.
  const Case cases[] = {
      {"de_DE.UTF-8", "de-DE"},
      {"de_DE", "de-DE"},
      {"de", "de"},
      {"pt_BR.utf8", "pt-BR"},
      {"zh_CN.GB18030", "zh-CN"},
      {"de_AT.ISO-8859-15@euro", "de-AT"},
      {"sr_RS@latin", "sr-Latn-RS"},
      {"uz_UZ.UTF-8@cyrillic", "uz-Cyrl-UZ"},
      {"ca_ES.UTF-8@valencia", "ca-ES-valencia"},
      {"ast_ES", "ast-ES"},
      {"es_419", "es-419"},
      {"EN_us", "en-US"},
      {"C", "en"},
      {"C.UTF-8", "en"},
      {"POSIX", "en"},
      // Not locale names: nothing the engine could misread as a tag.
      {"", std::nullopt},
      {"x", std::nullopt},
      {"english", std::nullopt},
      {"de_DEU", std::nullopt},
      {"de_", std::nullopt},
      {"de-DE", std::nullopt},
      {"../de", std::nullopt},
      {"de_D1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(language_tag(c.name), c.tag) << '"' << c.name << '"';
}

// Different names can give the same tag: "de_DE.UTF-8" and "de_DE" both become "de-DE", which is
// listed once, at its first place. "C" counts as English, so it adds "en" unless that is there
// already.
TEST(LanguageTags, KeepTheUsersOrderOnceEach) {
  using Names = std::vector<std::string>;
  // As GLib lists them for LANG=de_DE.UTF-8, and for LANGUAGE=pt_BR:fr with
  // a German LANG.
  EXPECT_EQ(language_tags({"de_DE.UTF-8", "de_DE", "de.UTF-8", "de", "C"}), (Names{"de-DE", "de", "en"}));
  EXPECT_EQ(language_tags({"pt_BR", "pt", "fr", "C"}), (Names{"pt-BR", "pt", "fr", "en"}));
  EXPECT_EQ(language_tags({"C.UTF-8", "C"}), Names{"en"});
  EXPECT_EQ(language_tags({"en_US.UTF-8", "en_US", "en.UTF-8", "en", "C"}), (Names{"en-US", "en"}));
  EXPECT_EQ(language_tags({"bogus name", "C"}), Names{"en"});
  EXPECT_EQ(language_tags({}), Names{});
}

}  // namespace
}  // namespace qovra
