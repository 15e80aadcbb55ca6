/*
 * Reads facts about running processes from /proc. The tree queries take a snapshot of parent and
 * name for each process and search that, while the other two read a single entry directly.
 * Processes may end at any moment, so a vanished one is left out or gives an empty result.
 */
#include "support/processes.hpp"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

namespace qovra::e2e {

namespace {

struct Entry {
  pid_t parent = 0;
  std::string comm;
};

std::map<pid_t, Entry> process_table() {
  std::map<pid_t, Entry> table;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;  // gone meanwhile
    // pid (comm) state ppid ...; the name may hold spaces and parentheses.
    const auto open = line.find('(');
    // The last parenthesis ends the name: "42 (a (b) c) S 7" gives the name "a (b) c" and, two
    // characters further on, "S 7".
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 > line.size()) continue;
    Entry process;
    process.comm = line.substr(open + 1, close - open - 1);
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    rest >> state >> process.parent;
    table[static_cast<pid_t>(std::stol(name))] = process;
  }
  return table;
}

}  // namespace

std::set<pid_t> descendants(pid_t root) {
  const auto table = process_table();
  std::set<pid_t> found;
  // Repeats until a pass adds nothing, because the table is ordered by pid and a child can have a
  // lower pid than its parent once numbers wrap around.
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, process] : table)
      if ((process.parent == root || found.contains(process.parent)) && found.insert(pid).second) grew = true;
  }
  return found;
}

std::set<pid_t> web_processes(pid_t root) {
  const auto table = process_table();
  std::set<pid_t> out;
  for (pid_t pid : descendants(root)) {
    // descendants took a later snapshot of its own, so a pid it found may not be in this table.
    auto process = table.find(pid);
    // The kernel keeps 15 characters of a process's name.
    if (process != table.end() && process->second.comm.starts_with("WebKitWebProces")) out.insert(pid);
  }
  return out;
}

std::optional<std::string> status_field(pid_t pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // The colon keeps "Seccomp" from matching the line of "Seccomp_filters".
    if (!line.starts_with(name + ":")) continue;
    const auto value = line.find_first_not_of(" \t", name.size() + 1);
    return value == std::string::npos ? std::string() : line.substr(value);
  }
  return std::nullopt;
}

std::string namespace_of(pid_t pid, const std::string& kind) {
  std::error_code error;
  auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/ns/" + kind, error);
  return error ? std::string() : target.string();
}

}  // namespace qovra::e2e
