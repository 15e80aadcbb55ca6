// The Windows run-time preamble: a vectored handler that reports a stack
// overflow of any thread, room on the main thread's stack for that report,
// and the main thread's description "main".

#include <windows.h>

#include <atomic>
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
