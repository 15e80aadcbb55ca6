#pragma once
// Which of the program's catalogues speaks to a user, from the user's
// languages in order of preference: the choice gettext makes on Linux,
// for the platforms that have only a list of languages. Pure, any thread.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qovra {

// `preferred` holds language tags or Windows' language names ("de-DE",
// "zh-Hans-CN", "pt_BR"), most preferred first; `available` the
// catalogues' names as po/LINGUAS has them ("de", "pt_BR", "zh_CN").
// Each preferred language takes its regional catalogue ("pt-BR" ->
// "pt_BR"), else its language's ("de-AT" -> "de"), else the next language
// is tried. English, and a list that none of them matches, is none: the
// texts as written.
std::optional<std::string_view> choose_catalogue(std::span<const std::string> preferred,
                                                 std::span<const std::string_view> available);

}  // namespace qovra
