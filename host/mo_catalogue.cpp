/*
 * Reads a compiled message catalogue in place and answers translations from it. parse() checks
 * header, tables and every text before it indexes anything, so the lookups can hand out plain
 * pointers without checking again. The index holds views into the caller's bytes, sorted by key;
 * find() and find_plural() both go through the binary search in lookup(). The entry with the empty
 * key is not indexed: it only supplies the plural rule that find_plural() uses to choose a form.
 */
#include "host/mo_catalogue.hpp"

#include <algorithm>
#include <cstdint>

namespace qovra {

namespace {

constexpr std::uint32_t kMagic = 0x950412de;
// What a little-endian read of the magic gives when the writer was big-endian: the bytes 95 04 12
// de come out as 0xde120495.
constexpr std::uint32_t kSwappedMagic = 0xde120495;
constexpr std::size_t kHeaderBytes = 28;

// The caller must know that at + 4 lies within the bytes; nothing is checked here. With `swapped`,
// the bytes 00 00 00 05 give 5.
std::uint32_t read_word(std::string_view bytes, std::size_t at, bool swapped) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[at + i]);
    // Little-endian unless the magic said otherwise.
    value |= static_cast<std::uint32_t>(byte) << (swapped ? 8 * (3 - i) : 8 * i);
  }
  return value;
}

// The value of one header field ("Plural-Forms: …"), up to its line's end.
std::optional<std::string_view> header_field(std::string_view header, std::string_view name) {
  for (std::size_t line = 0; line < header.size();) {
    std::size_t end = header.find('\n', line);
    if (end == std::string_view::npos) end = header.size();
    std::string_view text = header.substr(line, end - line);
    // The colon must follow directly, so a longer field name that merely starts with `name` does
    // not match. The value keeps its leading space.
    if (text.size() > name.size() && text.substr(0, name.size()) == name && text[name.size()] == ':')
      return text.substr(name.size() + 1);
    line = end + 1;
  }
  return std::nullopt;
}

}  // namespace

Result<MoCatalogue> MoCatalogue::parse(std::string_view bytes) {
  if (bytes.size() < kHeaderBytes) return fail("the catalogue is too short for its header");
  // The magic reads as the file was written, in the writer's byte order.
  const std::uint32_t magic = read_word(bytes, 0, false);
  if (magic != kMagic && magic != kSwappedMagic)
    return fail("the catalogue is no compiled message catalogue");
  const bool swapped = magic == kSwappedMagic;
  // Revision 1 adds tables for system-dependent texts after the usual ones,
  // which stay as they are.
  if (read_word(bytes, 4, swapped) >> 16 > 1) return fail("the catalogue's format is newer than this reader");
  // Held in 64 bits so that the sums below cannot wrap: a count near 2^32 times 8 still fits, and
  // an oversized table is caught by the comparison.
  const std::uint64_t count = read_word(bytes, 8, swapped);
  const std::uint64_t originals = read_word(bytes, 12, swapped);
  const std::uint64_t translations = read_word(bytes, 16, swapped);
  for (std::uint64_t table : {originals, translations})
    if (table + count * 8 > bytes.size()) return fail("the catalogue's tables run past its end");

  // A text of `length` bytes at `offset`, with its ending zero byte.
  const auto text_at = [&](std::uint64_t table, std::uint64_t index) -> std::optional<std::string_view> {
    const std::uint64_t length = read_word(bytes, static_cast<std::size_t>(table + index * 8), swapped);
    const std::uint64_t offset = read_word(bytes, static_cast<std::size_t>(table + index * 8 + 4), swapped);
    // The ending zero must itself lie inside the file, hence >=. In a file of 100 bytes, a text of
    // 9 bytes at offset 90 ends at byte 99 and passes; one of 10 bytes is refused.
    if (offset + length >= bytes.size() || bytes[static_cast<std::size_t>(offset + length)] != '\0')
      return std::nullopt;
    return bytes.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
  };

  MoCatalogue catalogue;
  catalogue.entries_.reserve(static_cast<std::size_t>(count));
  for (std::uint64_t i = 0; i < count; ++i) {
    auto original = text_at(originals, i);
    auto translation = text_at(translations, i);
    if (!original || !translation) return fail("a text of the catalogue lies outside it or has no end");
    // A plural entry's original is "<singular>\0<plural>": found by its
    // singular.
    std::string_view key = original->substr(0, original->find('\0'));
    // The empty key marks the catalogue's header. Without a Plural-Forms field the default rule
    // stays, but a field that cannot be read refuses the whole file.
    if (key.empty()) {
      if (auto rule = header_field(*translation, "Plural-Forms")) {
        auto parsed = PluralRule::parse(*rule);
        if (!parsed) return fail("the catalogue's plural rule cannot be read");
        catalogue.plural_ = std::move(*parsed);
      }
      continue;
    }
    // An untranslated text is left out, so that lookups answer null for it rather than an empty
    // string.
    if (!translation->empty()) catalogue.entries_.push_back({key, *translation});
  }
  // lookup() needs this order for its binary search. The sort is stable, so of two equal keys the
  // one earlier in the file is found.
  std::stable_sort(catalogue.entries_.begin(), catalogue.entries_.end(),
                   [](const Entry& a, const Entry& b) { return a.key < b.key; });
  return catalogue;
}

const MoCatalogue::Entry* MoCatalogue::lookup(std::string_view msgid,
                                              std::optional<std::string_view> context) const noexcept {
  // The key is "<context>\4<msgid>" with a context, compared in its parts
  // so that nothing is allocated.
  const std::string_view separator("\4", 1);
  const std::string_view none;
  const std::string_view parts[3] = {context ? *context : none, context ? separator : none, msgid};
  // Orders an entry's key against the joined parts just as the sort above would order the whole
  // strings. Empty parts match without consuming anything; a key with bytes left over is the
  // greater one. A context that is given but empty still demands the separator.
  const auto compare = [&parts](std::string_view key) {
    for (std::string_view part : parts) {
      if (int order = key.substr(0, part.size()).compare(part); order != 0) return order;
      key.remove_prefix(part.size());
    }
    return key.empty() ? 0 : 1;
  };
  auto found = std::lower_bound(entries_.begin(), entries_.end(), 0,
                                [&compare](const Entry& entry, int) { return compare(entry.key) < 0; });
  return found != entries_.end() && compare(found->key) == 0 ? &*found : nullptr;
}

const char* MoCatalogue::find(std::string_view msgid,
                              std::optional<std::string_view> context) const noexcept {
  const Entry* entry = lookup(msgid, context);
  // The view's data can serve as a C string because parse() has checked the zero after it. For a
  // plural entry it ends at the first form.
  return entry != nullptr ? entry->translation.data() : nullptr;
}

const char* MoCatalogue::find_plural(std::string_view msgid, unsigned long n,
                                     std::optional<std::string_view> context) const noexcept {
  const Entry* entry = lookup(msgid, context);
  if (entry == nullptr) return nullptr;
  std::size_t form = plural_.form_for(n);
  std::string_view forms = entry->translation;
  // Forms the entry lacks fall back to its first.
  for (std::size_t at = 0, index = 0; at <= forms.size(); ++index) {
    // For the forms "a\0b", form 1 starts at offset 2, while form 2 finds no further zero and gets
    // "a". The loop admits at == size, so an empty last form is still found.
    if (index == form) return forms.data() + at;
    const std::size_t end = forms.find('\0', at);
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return forms.data();
}

}  // namespace qovra
