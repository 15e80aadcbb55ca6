#pragma once
// The test's side of the recording stub (and the stand-in): send a command
// to the runtime's message-only window, and wait for a line in its log.
// Header-only, so Windows test programs include it directly.

#include <windows.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace qovra::wv2::client {

// Waits, up to the bound, for the runtime's window: of process `pid`, or of
// any process of this Wine server (or Windows session) when it is 0.
inline HWND find_runtime_window(std::chrono::milliseconds bound, DWORD pid = 0) {
  const auto until = std::chrono::steady_clock::now() + bound;
  for (;;) {
    for (HWND h = nullptr; (h = FindWindowExW(HWND_MESSAGE, h, L"QovraWebView2Stub", nullptr)) != nullptr;) {
      DWORD owner = 0;
      GetWindowThreadProcessId(h, &owner);
      if (pid == 0 || owner == pid) return h;
    }
    if (std::chrono::steady_clock::now() > until) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

inline bool send_command(HWND window, const std::string& utf8_json) {
  COPYDATASTRUCT data{};
  data.dwData = 1;
  data.cbData = static_cast<DWORD>(utf8_json.size());
  data.lpData = const_cast<char*>(utf8_json.data());
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 10000,
                             &result) != 0 &&
         result == TRUE;
}

inline size_t count_lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  size_t n = 0;
  std::string line;
  while (std::getline(in, line)) ++n;
  return n;
}

// The first line after the first `skip` lines that contains `needle`, once
// the log has one; nullopt when the bound passes first.
inline std::optional<std::string> wait_for_line(const std::string& path, const std::string& needle, size_t skip,
                                                std::chrono::milliseconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  for (;;) {
    {
      std::ifstream in(path, std::ios::binary);
      std::string line;
      for (size_t n = 0; std::getline(in, line); ++n)
        if (n >= skip && line.find(needle) != std::string::npos) return line;
    }
    if (std::chrono::steady_clock::now() > until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A Unix path names Wine's Z: drive, as the runtime's recorder reads it.
inline std::string windows_path(std::string path) {
  if (!path.empty() && path[0] == '/') {
    for (auto& c : path)
      if (c == '/') c = '\\';
    path = "Z:" + path;
  }
  return path;
}

}  // namespace qovra::wv2::client
