// Test helper: starts a program, answers any message box it shows with OK
// (printing the box's text as "box: <text>" on standard output), and ends
// with the program's exit code once it has ended. A program that fails at
// start-up may tell the user in a box; a test must see the exit code
// without a person there to close it.
// Usage: qovra_run_and_answer <program> <milliseconds>
#include <windows.h>

#include <shellapi.h>

#include "box_text.hpp"

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

using qovra::installer_test::box_text;
using qovra::installer_test::utf8;

struct BoxSearch {
  DWORD process_id = 0;
  HWND box = nullptr;
};

BOOL CALLBACK find_box(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<BoxSearch*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t class_name[16] = {};
  if (owner == search->process_id && IsWindowVisible(window) && GetClassNameW(window, class_name, 16) > 0 &&
      std::wcscmp(class_name, L"#32770") == 0) {
    search->box = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

int main() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc != 3) {
    std::fprintf(stderr, "usage: qovra_run_and_answer <program> <milliseconds>\n");
    return 2;
  }
  std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"";
  const ULONGLONG deadline = GetTickCount64() + std::wcstoull(argv[2], nullptr, 10);

  // The program writes its fatal text to the helper's own standard error.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::fprintf(stderr, "cannot start %s: error %lu\n", utf8(argv[1]).c_str(), GetLastError());
    return 2;
  }
  CloseHandle(process.hThread);

  // Every box is answered until it goes; each is printed once.
  HWND printed = nullptr;
  while (WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
    if (GetTickCount64() > deadline) {
      std::fprintf(stderr, "the program did not end in time\n");
      TerminateProcess(process.hProcess, 124);
      return 124;
    }
    BoxSearch search{process.dwProcessId, nullptr};
    EnumWindows(find_box, reinterpret_cast<LPARAM>(&search));
    if (search.box == nullptr) continue;
    if (search.box != printed) {
      std::printf("box: %s\n", utf8(box_text(search.box)).c_str());
      std::fflush(stdout);
      printed = search.box;
    }
    PostMessageW(search.box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
  DWORD exit_code = 0;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hProcess);
  LocalFree(argv);
  return static_cast<int>(exit_code);
}
