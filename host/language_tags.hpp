#pragma once
// The user's languages as the web knows them: locale names turned into
// BCP 47 language tags for the engine (navigator.languages and the
// Accept-Language header). Pure, any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qovra {

// One locale name as the C library spells it,
// language[_territory][.codeset][@modifier], as a tag: "de_DE.UTF-8" is
// "de-DE", "sr_RS@latin" is "sr-Latn-RS". "C" and "POSIX" mean English,
// "en". None for a name that is no locale name.
std::optional<std::string> language_tag(std::string_view locale_name);

// `locale_names`, most preferred first, as tags in the same order, each
// once; names that are no locale names are left out.
std::vector<std::string> language_tags(const std::vector<std::string>& locale_names);

}  // namespace qovra
