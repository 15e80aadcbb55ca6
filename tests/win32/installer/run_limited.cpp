// Test helper: runs a program as a user who is an administrator but has not
// confirmed elevation, as Windows starts programs under UAC: with the
// limited token linked to this process's elevated one. Ends with the
// program's exit code.
// Usage: qovra_run_limited <program> [arguments...]
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>

int main() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 2) {
    std::fprintf(stderr, "usage: qovra_run_limited <program> [arguments...]\n");
    return 2;
  }
  std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"";
  for (int i = 2; i < argc; ++i) command += L" " + std::wstring(argv[i]);

  HANDLE token = nullptr;
  TOKEN_LINKED_TOKEN linked{};
  DWORD size = 0;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) ||
      !GetTokenInformation(token, TokenLinkedToken, &linked, sizeof linked, &size)) {
    std::fprintf(stderr, "qovra_run_limited: no linked token: error %lu\n", GetLastError());
    return 2;
  }
  TOKEN_ELEVATION elevation{};
  GetTokenInformation(linked.LinkedToken, TokenElevation, &elevation, sizeof elevation, &size);
  if (elevation.TokenIsElevated) {
    std::fprintf(stderr, "qovra_run_limited: the linked token is the elevated one\n");
    return 2;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessAsUserW(linked.LinkedToken, nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            nullptr, &startup, &process)) {
    std::fprintf(stderr, "qovra_run_limited: cannot start the program: error %lu\n", GetLastError());
    return 2;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = 0;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  CloseHandle(linked.LinkedToken);
  CloseHandle(token);
  LocalFree(argv);
  return static_cast<int>(exit_code);
}
