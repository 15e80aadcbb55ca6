#pragma once
// The program's process tree, read from /proc as any other program could.

#include <sys/types.h>

#include <optional>
#include <set>
#include <string>

namespace qovra::e2e {

// Every process below `root`, however deep (the engine starts its web
// processes through a launcher).
std::set<pid_t> descendants(pid_t root);
// The web processes below `root`.
std::set<pid_t> web_processes(pid_t root);
// A field of /proc/<pid>/status ("Seccomp", "NoNewPrivs"), without its name.
std::optional<std::string> status_field(pid_t pid, const std::string& name);
// What /proc/<pid>/ns/<kind> links to: the namespace's identity.
std::string namespace_of(pid_t pid, const std::string& kind);

}  // namespace qovra::e2e
