/*
 * Checks how a user's locale list is matched against the installed dictionaries, as a table of
 * cases that each give one locale list and the names expected back.
 */
#include "host/spelling_languages.hpp"

#include <gtest/gtest.h>

namespace qovra {
namespace {

using Names = std::vector<std::string>;

TEST(SpellingLanguages, OneDictionaryPerLanguageInTheUsersOrder) {
  const Names installed = {"en_US", "en_AU", "de_DE", "de_AT", "fr", "pt_BR", "pt_PT"};
  struct Case {
    const char* why;
    Names locale;
    Names expected;
  };
  // The first region is the first by name, not by place in the installed list: en_GB yields en_AU
  // although en_US is listed earlier. A language is also answered just once, so pt after pt_BR
  // does not add pt_PT.
  const Case cases[] = {
      {"the locale's own region", {"en_US.UTF-8", "en_US", "en.UTF-8", "en", "C.UTF-8", "C"}, {"en_US"}},
      {"the code set and modifier go", {"de_AT.ISO-8859-15@euro", "de_AT@euro", "de_AT", "de"}, {"de_AT"}},
      {"a region with no dictionary takes the language's own", {"de_CH.UTF-8", "de_CH", "de"}, {"de_DE"}},
      {"else the language alone", {"fr_CA.UTF-8", "fr_CA", "fr"}, {"fr"}},
      {"else its first region", {"en_GB.UTF-8", "en_GB", "en"}, {"en_AU"}},
      {"several languages keep their order",
       {"pt_BR", "pt", "en_US", "en", "de"},
       {"pt_BR", "en_US", "de_DE"}},
      {"C and POSIX name no language", {"C.UTF-8", "C", "POSIX"}, {}},
      {"a language without a dictionary is left out", {"sv_FI.UTF-8", "sv_FI", "sv", "en_US"}, {"en_US"}},
  };
  for (const Case& c : cases) EXPECT_EQ(spelling_languages(c.locale, installed), c.expected) << c.why;
  EXPECT_EQ(spelling_languages({"en_US"}, {}), Names{}) << "no dictionary installed at all";
}

}  // namespace
}  // namespace qovra
