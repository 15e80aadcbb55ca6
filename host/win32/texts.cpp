// The portable texts from the catalogues built into the program, in the
// first of the user's display languages that one of them speaks.

#include "host/texts.hpp"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "host/catalogue_language.hpp"
#include "host/mo_catalogue.hpp"
#include "host/win32/built_in_catalogues.hpp"
#include "host/win32/com/utf16.hpp"

namespace qovra {

namespace {

// The user's display languages ("de-DE"), most preferred first, with the
// system's after them, as Windows' own programs choose theirs.
std::vector<std::string> display_languages() {
  ULONG count = 0;
  ULONG size = 0;
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0) return {};
  std::wstring names(size, L'\0');
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &size)) return {};
  std::vector<std::string> languages;
  // A list of names, each ended by a zero, the list by another.
  for (std::size_t at = 0; at < names.size() && names[at] != L'\0';) {
    const std::size_t end = names.find(L'\0', at);
    languages.push_back(win32::utf16_to_utf8(std::wstring_view(names).substr(at, end - at)));
    at = end + 1;
  }
  return languages;
}

const MoCatalogue* user_catalogue() noexcept {
  static const std::optional<MoCatalogue> catalogue = []() -> std::optional<MoCatalogue> {
    try {
      std::vector<std::string_view> available;
      for (const auto& built_in : win32::built_in_catalogues()) available.push_back(built_in.language);
      const std::vector<std::string> preferred = display_languages();
      auto chosen = choose_catalogue(preferred, available);
      if (!chosen) return std::nullopt;
      for (const auto& built_in : win32::built_in_catalogues()) {
        if (built_in.language != *chosen) continue;
        // The build checked every catalogue; one that cannot be read
        // leaves the texts in English.
        auto parsed = MoCatalogue::parse(built_in.bytes);
        if (parsed) return std::move(*parsed);
      }
    } catch (...) {
      // Out of memory this early: English.
    }
    return std::nullopt;
  }();
  return catalogue ? &*catalogue : nullptr;
}

}  // namespace

const char* translate(const char* msgid) noexcept {
  const MoCatalogue* catalogue = user_catalogue();
  const char* found = catalogue != nullptr ? catalogue->find(msgid) : nullptr;
  return found != nullptr ? found : msgid;
}

const char* translate_in(const char* context, const char* msgid) noexcept {
  const MoCatalogue* catalogue = user_catalogue();
  const char* found = catalogue != nullptr ? catalogue->find(msgid, std::string_view(context)) : nullptr;
  return found != nullptr ? found : msgid;
}

const char* translate_plural(const char* singular, const char* plural, unsigned long n) noexcept {
  const MoCatalogue* catalogue = user_catalogue();
  const char* found = catalogue != nullptr ? catalogue->find_plural(singular, n) : nullptr;
  if (found != nullptr) return found;
  return n == 1 ? singular : plural;
}

}  // namespace qovra
