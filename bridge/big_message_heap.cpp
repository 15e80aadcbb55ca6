#include "bridge/big_message_heap.hpp"

#include <malloc.h>

#include <mutex>

namespace qovra {

namespace {

// Blocks below this come from the heap and are reused.
constexpr int kMapThreshold = 4 << 20;
// Free memory at the top of the heap kept for the next message; more goes
// back to the system at once.
constexpr int kTrimThreshold = 8 << 20;

}  // namespace

void prepare_heap_for_big_messages() noexcept {
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_THRESHOLD, kMapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
  });
}

}  // namespace qovra
