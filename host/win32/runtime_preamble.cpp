// The Windows run-time preamble: a vectored handler that reports a stack
// overflow of any thread, room on the main thread's stack for that report,
// the main thread's description "main", and standard output and error in
// binary mode.

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "host/runtime_preamble.hpp"

namespace qovra {

namespace {

// What the handler needs to write its report once the stack is spent.
constexpr ULONG kReportStackBytes = 20480;

std::atomic<DWORD> main_thread_id{0};

void write_stderr(std::string_view text) noexcept {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void binary_mode(DWORD standard, std::FILE* stream) noexcept {
  HANDLE handle = GetStdHandle(standard);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  if (const int descriptor = _fileno(stream); descriptor >= 0) _setmode(descriptor, _O_BINARY);
}

LONG CALLBACK on_exception(EXCEPTION_POINTERS* info) noexcept {
  if (info == nullptr || info->ExceptionRecord == nullptr ||
      info->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW)
    return EXCEPTION_CONTINUE_SEARCH;
  // WriteFile works on what is left of the stack; the C library's streams
  // may not.
  write_stderr(GetCurrentThreadId() == main_thread_id.load() ? "\nthread 'main' has overflowed its stack\n"
                                                             : "\nthread '<unnamed>' has overflowed its stack\n");
  write_stderr("fatal runtime error: stack overflow\n");
  std::abort();
}

}  // namespace

void install_runtime_preamble() noexcept {
  // Text mode would end every diagnostic line in CR LF; they end in a line
  // feed, as on Linux. Only streams the program was given: the run time
  // treats a descriptor without a handle as a caller's fault.
  binary_mode(STD_OUTPUT_HANDLE, stdout);
  binary_mode(STD_ERROR_HANDLE, stderr);
  main_thread_id = GetCurrentThreadId();
  AddVectoredExceptionHandler(1, on_exception);
  ULONG guarantee = kReportStackBytes;
  SetThreadStackGuarantee(&guarantee);
  // Not declared by mingw-w64's headers; kernel32 has it since Windows 10
  // 1607, so it is looked up.
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
    auto set = reinterpret_cast<SetDescription>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")));
    // Wine answers with a success code other than S_OK; a failure leaves
    // the thread unnamed, which changes nothing else.
    if (set != nullptr) set(GetCurrentThread(), L"main");
  }
}

}  // namespace qovra
