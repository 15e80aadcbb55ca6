#pragma once
// Which spelling dictionaries serve the user's languages. Pure, any thread.

#include <string>
#include <vector>

namespace qovra {

// `locale_names` are the user's locale names, most preferred first, as the
// C library spells them ("de_CH.UTF-8", "de_CH", "de", "C"); `installed`
// are the tags of the dictionaries there are ("de_DE", "en_US", "fr").
// Answers one dictionary per language, in the user's order: the locale's
// own region, else the language alone, else that language's region named
// like the language ("de_DE" for "de"), else its first region. "C" and
// "POSIX" name no language.
std::vector<std::string> spelling_languages(const std::vector<std::string>& locale_names,
                                            std::vector<std::string> installed);

}  // namespace qovra
