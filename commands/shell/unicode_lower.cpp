#include "commands/shell/unicode_lower.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/utf8.hpp"

namespace qovra::commands {

namespace {

struct CaseRow {
  char32_t letter;
  char32_t lower;
};

// The Unicode simple lower-case mappings, in code point order, made at build
// time: the same on every system the program is built for.
constexpr CaseRow kCaseRows[] = {
#include "unicode_lower_rows.inc"
};

char32_t simple_lower(char32_t c) {
  if (c < 0x80) return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
  const auto* row = std::lower_bound(std::begin(kCaseRows), std::end(kCaseRows), c,
                                     [](const CaseRow& r, char32_t value) { return r.letter < value; });
  return row != std::end(kCaseRows) && row->letter == c ? row->lower : c;
}

struct Decoded {
  char32_t code_point;
  std::size_t length;
};

std::optional<Decoded> decode(std::string_view text) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  std::uint8_t lead = byte(0);
  if (lead < 0x80) return Decoded{lead, 1};
  std::size_t length = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead <= 0xF4 ? 4 : 0;
  if (length == 0 || text.size() < length) return std::nullopt;
  char32_t c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (byte(i) & 0x3F);
  }
  bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
  if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return Decoded{c, length};
}

}  // namespace

std::string to_lower_unicode(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    auto decoded = decode(utf8);
    if (!decoded) {
      out += utf8.front();
      utf8.remove_prefix(1);
      continue;
    }
    if (decoded->code_point == U'\u0130') {
      // The one unconditional lower case that is longer than its letter
      // (the simple mapping would give a bare "i").
      append_utf8(U'i', out);
      append_utf8(U'\u0307', out);
    } else {
      append_utf8(simple_lower(decoded->code_point), out);
    }
    utf8.remove_prefix(decoded->length);
  }
  return out;
}

}  // namespace qovra::commands
