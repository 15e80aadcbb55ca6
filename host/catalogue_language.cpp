/*
 * Picks a catalogue by walking the user's languages in order, each reduced to a lower-case
 * language and region. These form the names to look up, first with the region and then without.
 * The first match ends the walk, and so does English.
 */
#include "host/catalogue_language.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

namespace qovra {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct Language {
  std::string language;  // "pt"
  std::string region;    // "br", or empty
};

// language[-script][-region][-anything else], with - or _ between parts.
std::optional<Language> read_language(std::string_view name) {
  std::vector<std::string> parts;
  // With <= even an empty name gives one part, an empty one that fails the length check below.
  for (std::size_t at = 0; at <= name.size();) {
    std::size_t end = name.find_first_of("-_.@", at);
    if (end == std::string_view::npos) end = name.size();
    parts.push_back(lower(name.substr(at, end - at)));
    // A codeset or modifier ends the name, as in "de_DE.UTF-8".
    if (end < name.size() && (name[end] == '.' || name[end] == '@')) break;
    at = end + 1;
  }
  const auto letters = [](const std::string& part) {
    return std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
  };
  // "C" is too short and "POSIX" too long, so neither counts as a language.
  if (parts.empty() || parts[0].size() < 2 || parts[0].size() > 3 || !letters(parts[0])) return std::nullopt;
  Language language{parts[0], {}};
  std::size_t next = 1;
  std::string script;
  // next advances only past a script, so the region is sought at index 2 in "zh-Hans-CN" and at 1
  // in "pt_BR".
  if (next < parts.size() && parts[next].size() == 4 && letters(parts[next])) script = parts[next++];
  if (next < parts.size() && parts[next].size() == 2 && letters(parts[next])) language.region = parts[next];
  // Chinese is told apart by its script: simplified is China's.
  if (language.language == "zh" && language.region.empty() && script == "hans") language.region = "cn";
  if (language.language == "zh" && language.region == "sg") language.region = "cn";
  // Comes after the sg rule so that the script wins: "zh-Hant-SG" is cn above, tw here.
  if (language.language == "zh" && script == "hant") language.region = "tw";
  return language;
}

}  // namespace

std::optional<std::string_view> choose_catalogue(std::span<const std::string> preferred,
                                                 std::span<const std::string_view> available) {
  // Compares in lower case but returns the catalogue's own spelling, a view into the caller's
  // text.
  const auto find = [&](const std::string& name) -> std::optional<std::string_view> {
    for (std::string_view catalogue : available)
      if (lower(catalogue) == name) return catalogue;
    return std::nullopt;
  };
  for (const std::string& name : preferred) {
    auto language = read_language(name);
    if (!language) continue;
    // The texts are written in English.
    if (language->language == "en") return std::nullopt;
    if (!language->region.empty())
      if (auto regional = find(language->language + "_" + language->region)) return regional;
    if (auto general = find(language->language)) return general;
  }
  return std::nullopt;
}

}  // namespace qovra
