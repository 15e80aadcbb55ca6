#pragma once
// A compiled message catalogue (a GNU .mo file, as msgfmt writes it) read
// in place, for the platforms without gettext. Lookups answer the
// catalogue's own bytes. Read-only once made: any thread.

#include <optional>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "host/plural_rule.hpp"

namespace qovra {

class MoCatalogue {
 public:
  // Checks the whole file (either byte order) and indexes its texts.
  // `bytes` must outlive the catalogue; a file whose tables or texts lie
  // outside it, or whose texts are not ended by a zero byte, is refused.
  static Result<MoCatalogue> parse(std::string_view bytes);

  // The translation of `msgid` (in `context`, when given), or null when
  // the catalogue has none. Zero-terminated.
  const char* find(std::string_view msgid,
                   std::optional<std::string_view> context = std::nullopt) const noexcept;

  // The form for `n` of the plural entry whose singular is `msgid`, or null
  // when there is none.
  const char* find_plural(std::string_view msgid, unsigned long n,
                          std::optional<std::string_view> context = std::nullopt) const noexcept;

  std::size_t size() const noexcept { return entries_.size(); }

 private:
  struct Entry {
    std::string_view key;          // the msgid (singular), after "<context>\4"
    std::string_view translation;  // every form, each ended by a zero byte
  };
  const Entry* lookup(std::string_view msgid, std::optional<std::string_view> context) const noexcept;

  std::vector<Entry> entries_;  // sorted by key
  PluralRule plural_;
};

}  // namespace qovra
