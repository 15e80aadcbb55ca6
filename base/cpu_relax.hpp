#pragma once
// One pause in a short wait for another thread: the processor's spin hint
// where it has one, else a yield.

#include <thread>

namespace qovra {

inline void cpu_relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace qovra
