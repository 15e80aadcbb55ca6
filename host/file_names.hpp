#pragma once
// Names for files the program saves on the user's behalf (downloads): the
// name a web server suggests, made safe, and its numbered alternatives.
// Pure functions; any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace qovra {

// Longest name, in bytes, that safe_file_name() returns: room is left under
// the usual 255-byte limit for a number and a temporary decoration.
inline constexpr std::size_t kMaxFileNameBytes = 200;

// Reduces a suggested name to one plain file name: only its last path
// element; no control, bidirectional-override or invalid UTF-8 characters
// (each becomes "_"); no leading dots or surrounding white space; at most
// kMaxFileNameBytes bytes, the extension kept. Never empty: "download"
// stands in for a name with nothing left.
std::string safe_file_name(std::string_view suggested);

// The n-th alternative of `name`: n = 0 is the name itself, then
// "name (1).ext", "name (2).ext", ... The number goes before the extension,
// and before a compound one such as ".tar.gz".
std::string numbered_file_name(std::string_view name, unsigned n);

}  // namespace qovra
