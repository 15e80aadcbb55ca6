#include "src/main/heap_tuning.hpp"

#include <malloc.h>

namespace qovra {

namespace {

// Blocks below this come from the heap, so a megabyte message reuses pages
// that the last one faulted in; each fresh page fault costs about a
// microsecond, a thousand of them per message and buffer.
constexpr int kMapThreshold = 4 << 20;
// Free memory at the top of the heap kept for the next message; more goes
// back to the system at once.
constexpr int kTrimThreshold = 8 << 20;

}  // namespace

void tune_heap() noexcept {
  mallopt(M_MMAP_THRESHOLD, kMapThreshold);
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}

}  // namespace qovra
