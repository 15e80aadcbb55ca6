#include "host/runtime_preamble.hpp"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace qovra {

namespace {

// Room for the report itself; the faulting stack has none left.
constexpr std::size_t kReportStackBytes = 20480;

// The main thread's stack, including its guard area below the lowest
// usable address.
std::uintptr_t stack_low = 0;
std::uintptr_t stack_high = 0;

void on_segv(int signal, siginfo_t* info, void*) {
  auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (address >= stack_low && address < stack_high) {
    static constexpr char kReport[] = "\nthread 'main' has overflowed its stack\nfatal runtime error: stack overflow\n";
    // write() is safe here; stdio is not.
    [[maybe_unused]] auto written = write(STDERR_FILENO, kReport, sizeof kReport - 1);
    std::abort();
  }
  // Any other fault: the default action, once the instruction runs again.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace

void install_runtime_preamble() noexcept {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
  void* base = nullptr;
  std::size_t size = 0;
  std::size_t guard = 0;
  pthread_attr_getstack(&attributes, &base, &size);
  pthread_attr_getguardsize(&attributes, &guard);
  pthread_attr_destroy(&attributes);
  // The main thread's guard lies below the lowest address its stack may
  // grow to; one page of slack covers a kernel-placed gap.
  std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  stack_low = reinterpret_cast<std::uintptr_t>(base) - std::max(guard, page);
  stack_high = reinterpret_cast<std::uintptr_t>(base) + page;

  std::size_t alt_size = std::max<std::size_t>(kReportStackBytes, static_cast<std::size_t>(sysconf(_SC_SIGSTKSZ)));
  stack_t alt{};
  alt.ss_sp = std::malloc(alt_size);  // kept for the whole run
  alt.ss_size = alt_size;
  if (alt.ss_sp == nullptr || sigaltstack(&alt, nullptr) != 0) return;

  struct sigaction action {};
  action.sa_sigaction = on_segv;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, nullptr);
}

}  // namespace qovra
