#include "host/file_names.hpp"

#include <array>

namespace qovra {

namespace {

constexpr std::string_view kFallbackName = "download";
// Extensions longer than this are not worth keeping whole when a name must
// be shortened.
constexpr std::size_t kMaxKeptExtension = 24;

struct Decoded {
  char32_t code = 0;
  std::size_t length = 0;  // 0: not a valid sequence
};

// One UTF-8 sequence at the start of `s`, rejecting overlong forms,
// surrogates and values beyond U+10FFFF.
Decoded decode(std::string_view s) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || s.size() < length) return {};
  char32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {};
    code = (code << 6) | (byte(i) & 0x3F);
  }
  constexpr std::array<char32_t, 5> kSmallest = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, length};
}

bool unwanted(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;  // control characters
  // Marks that reorder text: "txt.exe" can be made to read "exe.txt".
  return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool space(char c) { return c == ' ' || c == '\t'; }

// Where the extension starts in `name` (a compound ".tar.*" counts as one),
// or npos when it has none. A name that is all extension has none.
std::size_t extension_start(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string_view::npos;
  std::string_view stem = name.substr(0, dot);
  if (stem.size() > 4 && stem.ends_with(".tar")) return dot - 4;
  return dot;
}

// The longest prefix of the valid UTF-8 text `s` of at most `bytes` bytes
// that ends on a character boundary.
std::string_view cut(std::string_view s, std::size_t bytes) {
  if (s.size() <= bytes) return s;
  while (bytes > 0 && (static_cast<unsigned char>(s[bytes]) & 0xC0) == 0x80) --bytes;
  return s.substr(0, bytes);
}

}  // namespace

std::string safe_file_name(std::string_view suggested) {
  if (std::size_t slash = suggested.find_last_of("/\\"); slash != std::string_view::npos)
    suggested = suggested.substr(slash + 1);

  std::string name;
  while (!suggested.empty()) {
    Decoded d = decode(suggested);
    if (d.length == 0) {
      name += '_';
      suggested.remove_prefix(1);
      continue;
    }
    if (unwanted(d.code))
      name += '_';
    else
      name.append(suggested.substr(0, d.length));
    suggested.remove_prefix(d.length);
  }

  // Leading dots would hide the file; "." and ".." are not names at all.
  std::size_t begin = 0;
  while (begin < name.size() && (name[begin] == '.' || space(name[begin]))) ++begin;
  std::size_t end = name.size();
  while (end > begin && space(name[end - 1])) --end;
  name = name.substr(begin, end - begin);
  if (name.empty()) return std::string(kFallbackName);
  if (name.size() <= kMaxFileNameBytes) return name;

  std::size_t ext = extension_start(name);
  std::string_view extension = ext != std::string::npos && name.size() - ext <= kMaxKeptExtension
                                   ? std::string_view(name).substr(ext)
                                   : "";
  std::string shortened(cut(std::string_view(name).substr(0, name.size() - extension.size()),
                            kMaxFileNameBytes - extension.size()));
  while (!shortened.empty() && space(shortened.back())) shortened.pop_back();
  return shortened + std::string(extension);
}

std::string numbered_file_name(std::string_view name, unsigned n) {
  if (n == 0) return std::string(name);
  std::size_t ext = extension_start(name);
  if (ext == std::string_view::npos) ext = name.size();
  return std::string(name.substr(0, ext)) + " (" + std::to_string(n) + ")" + std::string(name.substr(ext));
}

}  // namespace qovra
