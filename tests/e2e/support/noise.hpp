#pragma once
// What the program must not write: a CRITICAL from any log domain, or a
// WARNING from GLib, GTK or WebKit. Either means a call of ours broke a
// contract, or an engine fault that a test should name, not hide.

#include <string>
#include <vector>

namespace qovra::e2e {

struct AllowedNoise {
  std::string text;    // part of the line that marks it
  std::string reason;  // why it is not ours to fix
};

// The engine's own noise that every test tolerates.
const std::vector<AllowedNoise>& engine_noise();

// The lines of `output` that are noise and match no entry of `allowed`.
std::vector<std::string> unexpected_noise(const std::string& output, const std::vector<AllowedNoise>& allowed);

}  // namespace qovra::e2e
