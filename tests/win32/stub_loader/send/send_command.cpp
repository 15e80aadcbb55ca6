// qovra_wv2_stub_send <command json> [<expected text> [<timeout ms>]]
//
// Sends one command to the runtime's window (of the Windows process id in
// %QOVRA_WV2_PID%, if set; else the first one found) and, with an expected text,
// waits for a new line of %QOVRA_WV2_LOG% containing it, then prints that
// line. Exit 0 on success, 1 when the window or the line did not come, 2 on
// bad usage.
#include <cstdio>
#include <cstdlib>

#include "stub_client.hpp"

int main(int argc, char** argv) {
  using namespace qovra::wv2::client;
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: qovra_wv2_stub_send <command json> [<expected text> [<timeout ms>]]\n");
    return 2;
  }
  const std::chrono::milliseconds bound(argc > 3 ? std::atoi(argv[3]) : 10000);
  const char* log = std::getenv("QOVRA_WV2_LOG");
  if (argc > 2 && !log) {
    std::fprintf(stderr, "qovra_wv2_stub_send: QOVRA_WV2_LOG is not set\n");
    return 2;
  }
  const std::string path = log ? windows_path(log) : std::string();
  const size_t before = log ? count_lines(path) : 0;
  const char* pid = std::getenv("QOVRA_WV2_PID");
  HWND window = find_runtime_window(bound, pid ? static_cast<DWORD>(std::strtoul(pid, nullptr, 10)) : 0);
  if (!window) {
    std::fprintf(stderr, "qovra_wv2_stub_send: no runtime window\n");
    return 1;
  }
  if (!send_command(window, argv[1])) {
    std::fprintf(stderr, "qovra_wv2_stub_send: the command was not taken\n");
    return 1;
  }
  if (argc < 3) return 0;
  if (auto line = wait_for_line(path, argv[2], before, bound)) {
    std::printf("%s\n", line->c_str());
    return 0;
  }
  std::fprintf(stderr, "qovra_wv2_stub_send: no line with %s\n", argv[2]);
  return 1;
}
