/*
 * Picks out of a program's output the GLib log lines that should fail a test. Each line is matched
 * against the log format, then filtered by level and domain, and at last compared with the allowed
 * entries.
 */
#include "support/noise.hpp"

#include <regex>
#include <sstream>

namespace qovra::e2e {

const std::vector<AllowedNoise>& engine_noise() {
  static const std::vector<AllowedNoise> allowed = {
      {"Failed to read portal settings",
       "under Wayland GDK in each web process asks the desktop portal for its settings; a desktop session "
       "has the portal, the tests' private session bus does not"},
  };
  return allowed;
}

std::vector<std::string> unexpected_noise(const std::string& output, const std::vector<AllowedNoise>& allowed) {
  // GLib's default handler: "(prog:pid): Domain-LEVEL **: ..." or, without a
  // domain, "** (prog:pid): LEVEL **: ...".
  static const std::regex line_pattern(R"(\(([^():]*):[0-9]+\): (?:([A-Za-z][\w-]*)-)?(CRITICAL|WARNING) \*\*)");
  static const std::regex warning_domain(R"(^(GLib|Gtk|Gdk|GdkPixbuf|WebKit)(-.*)?$)");
  std::vector<std::string> found;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, line_pattern)) continue;
    const bool critical = match[3] == "CRITICAL";
    // A line without a domain leaves group 2 empty, so its WARNING is dropped here while its
    // CRITICAL is kept.
    if (!critical && !std::regex_match(match[2].str(), warning_domain)) continue;
    bool excused = false;
    for (const auto& entry : allowed) excused = excused || line.find(entry.text) != std::string::npos;
    if (!excused) found.push_back(line);
  }
  return found;
}

}  // namespace qovra::e2e
