#pragma once

namespace qovra {

// Keeps the memory of big page messages in the heap between messages instead
// of mapping and faulting it in afresh for each one.
void tune_heap() noexcept;

}  // namespace qovra
