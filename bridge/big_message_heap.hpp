#pragma once
// Memory for megabyte page messages.

#include <cstddef>

namespace qovra {

// From this size on a message is big.
inline constexpr std::size_t kBigMessageBytes = 256 * 1024;

// Called when a big message arrives; the first call makes the heap keep the
// memory of big messages between them instead of mapping and faulting it in
// afresh for each one (each fresh page costs about a microsecond, and a
// megabyte message goes through several buffers). Not done at start-up, so
// that the program's start-up memory is the same as without it.
void prepare_heap_for_big_messages() noexcept;

}  // namespace qovra
