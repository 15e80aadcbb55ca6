// The texts of the Windows program: every language of po/ is built in and
// readable, and the lookups speak the language Windows says the user
// reads (QOVRA_EXPECTED_CATALOGUE, empty for English).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/mo_catalogue.hpp"
#include "host/texts.hpp"
#include "host/win32/built_in_catalogues.hpp"

namespace qovra {
namespace {

// Checks the built-in message catalogues and the lookup functions that use them. The first test
// parses the bytes of each embedded catalogue and looks up a message that has to differ from its
// English text. The second reads the expected language from the environment, finds that catalogue
// through a helper, and compares the global lookups with direct finds in it. An empty variable
// means English, where the message ids themselves are the expected answers.
TEST(BuiltInCatalogues, EveryLanguageIsBuiltInAndReadable) {
  std::string languages;
  for (const auto& built_in : win32::built_in_catalogues()) {
    languages += (languages.empty() ? "" : ",") + std::string(built_in.language);
    auto catalogue = MoCatalogue::parse(built_in.bytes);
    ASSERT_TRUE(catalogue) << built_in.language << ": " << catalogue.error().describe();
    const char* translated = catalogue->find("Try again");
    ASSERT_NE(translated, nullptr) << built_in.language;
    EXPECT_STRNE(translated, "Try again") << built_in.language;
  }
  // The joined list has no spaces and keeps the table's order, so a missing, extra or reordered
  // language fails here.
  EXPECT_EQ(languages, QOVRA_LANGUAGES);
}

// The catalogue is static so that the returned pointer stays valid after the call; null stands for
// English.
const MoCatalogue* expected_catalogue() {
  static std::optional<MoCatalogue> catalogue;
  const char* expected = std::getenv("QOVRA_EXPECTED_CATALOGUE");
  if (expected == nullptr || *expected == '\0') return nullptr;
  for (const auto& built_in : win32::built_in_catalogues())
    if (built_in.language == expected && !catalogue) catalogue.emplace(*MoCatalogue::parse(built_in.bytes));
  return catalogue ? &*catalogue : nullptr;
}

TEST(Texts, SpeakTheUsersDisplayLanguage) {
  const char* expected = std::getenv("QOVRA_EXPECTED_CATALOGUE");
  ASSERT_NE(expected, nullptr) << "the test names the catalogue it expects";
  const MoCatalogue* catalogue = expected_catalogue();
  // A null catalogue is right only for an empty variable. Without this check a misspelt language
  // would be compared with English fallbacks.
  ASSERT_EQ(catalogue == nullptr, *expected == '\0') << "no built-in catalogue " << expected;
  const auto in = [&](const char* msgid, const char* context = nullptr) -> std::string {
    if (catalogue == nullptr) return msgid;
    const char* found = context ? catalogue->find(msgid, std::string_view(context)) : catalogue->find(msgid);
    return found != nullptr ? found : msgid;
  };
  EXPECT_EQ(std::string(translate("Try again")), in("Try again"));
  EXPECT_EQ(std::string(translate_in("language tag", "en")), in("en", "language tag"));
  if (catalogue != nullptr) {
    EXPECT_NE(std::string(translate("Try again")), "Try again");
  }
  // Not in any catalogue: the English text itself, the same pointer.
  const char* unknown = "A text no catalogue has";
  // Compares pointers, not text, so a copy of the string would fail.
  EXPECT_EQ(translate(unknown), unknown);
  constexpr const char* kSingular = "Trying again in %lu second, or as soon as the network is back.";
  constexpr const char* kPlural = "Trying again in %lu seconds, or as soon as the network is back.";
  // Languages such as Polish use different forms for 1, 2 and 5.
  for (unsigned long n : {1ul, 2ul, 5ul}) {
    const char* expected_form =
        catalogue != nullptr ? catalogue->find_plural(kSingular, n) : (n == 1 ? kSingular : kPlural);
    ASSERT_NE(expected_form, nullptr);
    EXPECT_STREQ(translate_plural(kSingular, kPlural, n), expected_form) << n;
  }
  EXPECT_STREQ(translate_plural("%lu apple", "%lu apples", 1), "%lu apple");
  EXPECT_STREQ(translate_plural("%lu apple", "%lu apples", 3), "%lu apples");
}

}  // namespace
}  // namespace qovra
