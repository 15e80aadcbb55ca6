/*
 * Rewrites C library locale names as language tags by text alone. language_tag cuts the name from
 * its right end, checks the language and territory that remain, then puts the tag together in BCP
 * 47 order; language_tags does this for a whole list and drops repeats.
 */
#include "host/language_tags.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace qovra {

namespace {

// Empty text fails, although std::all_of alone would accept it.
bool all_of(std::string_view text, bool (*test)(char)) {
  return !text.empty() && std::all_of(text.begin(), text.end(), test);
}
// These four helpers know ASCII only and do not depend on the C locale in force, unlike their
// <cctype> counterparts.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The modifiers that say something a tag can carry: a script or a
// registered variant. The rest (@euro and the like) name a code set or a
// collation and go.
struct Modifier {
  std::string_view name;
  std::string_view script;
  std::string_view variant;
};
// Each entry fills either script or variant and leaves the other empty; the two loops in
// language_tag skip entries by that empty field.
constexpr std::array<Modifier, 4> kModifiers{{
    {"latin", "Latn", ""},
    {"cyrillic", "Cyrl", ""},
    {"devanagari", "Deva", ""},
    {"valencia", "", "valencia"},
}};

}  // namespace

std::optional<std::string> language_tag(std::string_view name) {
  std::string_view modifier;
  // The modifier stands last, so it goes first: "de_DE.UTF-8@euro" leaves "de_DE.UTF-8", and the
  // cut at the dot then leaves "de_DE".
  if (auto at = name.find('@'); at != std::string_view::npos) {
    modifier = name.substr(at + 1);
    name = name.substr(0, at);
  }
  if (auto dot = name.find('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  if (name == "C" || name == "POSIX") return "en";

  std::string_view language = name;
  std::string_view territory;
  const auto cut = name.find('_');
  if (cut != std::string_view::npos) {
    language = name.substr(0, cut);
    territory = name.substr(cut + 1);
  }
  if (language.size() < 2 || language.size() > 3 || !all_of(language, is_letter)) return std::nullopt;
  const bool letters = territory.size() == 2 && all_of(territory, is_letter);
  const bool digits = territory.size() == 3 && all_of(territory, is_digit);
  // Tests `cut` rather than the territory's length, so "de" passes while "de_" is refused. Two
  // letters or three digits are accepted, as in "es_419".
  if (cut != std::string_view::npos && !letters && !digits) return std::nullopt;

  std::string tag;
  for (char c : language) tag += lower(c);
  // Script goes before territory and variant after it, hence two passes over the table:
  // "sr_RS@latin" grows from "sr" to "sr-Latn" to "sr-Latn-RS", and "ca_ES@valencia" ends as
  // "ca-ES-valencia". An unknown modifier adds nothing.
  for (const Modifier& known : kModifiers) {
    if (known.name != modifier || known.script.empty()) continue;
    tag += '-';
    tag += known.script;
  }
  if (!territory.empty()) {
    tag += '-';
    for (char c : territory) tag += upper(c);
  }
  for (const Modifier& known : kModifiers) {
    if (known.name != modifier || known.variant.empty()) continue;
    tag += '-';
    tag += known.variant;
  }
  return tag;
}

std::vector<std::string> language_tags(const std::vector<std::string>& locale_names) {
  std::vector<std::string> tags;
  for (const std::string& name : locale_names) {
    auto tag = language_tag(name);
    // Compares finished tags, as different names can give the same one: "de_DE.UTF-8", "de_DE" and
    // "de" become "de-DE" and "de". The first place in the order is kept.
    if (tag && std::find(tags.begin(), tags.end(), *tag) == tags.end()) tags.push_back(std::move(*tag));
  }
  return tags;
}

}  // namespace qovra
