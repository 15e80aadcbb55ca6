#pragma once
// The stand-in's browser is a Linux process: a Windows test under Wine finds
// it and its renderers through /proc on Wine's Z: drive, and ends one by its
// id with the Linux kill, as the kernel or a user would.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qovra::wv2::test {

struct LinuxProcess {
  long parent = 0;
  std::string command_line;  // arguments joined by spaces
};

// A file of /proc as it reads now; empty when its process went meanwhile.
inline std::string proc_file(const std::filesystem::path& path) {
  std::string out;
  FILE* f = _wfopen(path.wstring().c_str(), L"rb");
  if (f == nullptr) return out;
  char chunk[4096];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) out.append(chunk, n);
  fclose(f);
  return out;
}

inline std::map<long, LinuxProcess> linux_processes() {
  std::map<long, LinuxProcess> out;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("Z:\\proc", ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    LinuxProcess p;
    p.command_line = proc_file(it->path() / "cmdline");
    for (char& c : p.command_line)
      if (c == '\0') c = ' ';
    const std::string line = proc_file(it->path() / "stat");
    // "pid (name) state ppid …": the name may hold spaces, so read after ')'.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    if (sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) != 2 || state == 'Z') continue;
    p.parent = parent;
    out[std::stol(name)] = std::move(p);
  }
  return out;
}

// The browser whose command line names `marker` (its profile folder), or 0.
inline long browser_process(const std::string& marker) {
  for (const auto& [pid, p] : linux_processes())
    if (p.command_line.find("--remote-debugging-pipe") != std::string::npos &&
        p.command_line.find(marker) != std::string::npos &&
        p.command_line.find("--type=") == std::string::npos)
      return pid;
  return 0;
}

// That browser's renderer processes.
inline std::vector<long> renderer_processes(long browser) {
  const auto all = linux_processes();
  std::vector<long> out;
  for (const auto& [pid, p] : all) {
    if (p.command_line.find("--type=renderer") == std::string::npos) continue;
    for (long up = p.parent; up > 1;) {
      if (up == browser) {
        out.push_back(pid);
        break;
      }
      const auto it = all.find(up);
      up = it == all.end() ? 0 : it->second.parent;
    }
  }
  return out;
}

// Sends `signal` to a Linux process through Wine's start /unix, and waits
// for that to be done.
inline bool linux_kill(long pid, const char* signal = "KILL") {
  std::wstring command = L"start.exe /wait /unix /bin/kill -" +
                         std::wstring(signal, signal + strlen(signal)) + L" " + std::to_wstring(pid);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &start, &process))
    return false;
  WaitForSingleObject(process.hProcess, 30000);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return code == 0;
}

}  // namespace qovra::wv2::test
