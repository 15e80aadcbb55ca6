/*
 * Walks the locale names in order of preference and picks at most one installed dictionary per
 * language, trying looser and looser matches. The installed tags are sorted first, because both
 * the binary searches and the choice of a first region rely on that order.
 */
#include "host/spelling_languages.hpp"

#include <algorithm>
#include <cctype>

namespace qovra {

namespace {

// "de_CH.UTF-8@euro" -> "de_CH"; dictionaries know no code sets.
std::string without_codeset(const std::string& name) { return name.substr(0, name.find_first_of(".@")); }

std::string language_of(const std::string& tag) { return tag.substr(0, tag.find_first_of("_-")); }

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::vector<std::string> spelling_languages(const std::vector<std::string>& locale_names,
                                            std::vector<std::string> installed) {
  std::sort(installed.begin(), installed.end());
  auto has = [&](const std::string& tag) {
    return std::binary_search(installed.begin(), installed.end(), tag);
  };
  std::vector<std::string> chosen;
  std::vector<std::string> languages_done;
  for (const std::string& name : locale_names) {
    const std::string tag = without_codeset(name);
    const std::string language = language_of(tag);
    if (language.empty() || language == "C" || language == "POSIX") continue;
    if (std::find(languages_done.begin(), languages_done.end(), language) != languages_done.end()) continue;
    std::string pick;
    if (has(tag)) {
      pick = tag;
    } else if (has(language)) {
      pick = language;
    } else if (has(language + "_" + upper(language))) {
      pick = language + "_" + upper(language);
    } else {
      // Sorted order makes this the alphabetically first region: "en_AU" with only en_GB and en_US
      // installed gets en_GB, once en_AU, en and en_EN have all missed.
      auto same = std::find_if(installed.begin(), installed.end(), [&](const std::string& t) {
        return t.size() > language.size() && language_of(t) == language;
      });
      if (same != installed.end()) pick = *same;
    }
    // Recorded even without a match: the last search covers every region of the language, so a
    // later name of it would find nothing either.
    languages_done.push_back(language);
    if (!pick.empty()) chosen.push_back(pick);
  }
  return chosen;
}

}  // namespace qovra
