#include "bridge/big_message_heap.hpp"

namespace qovra {

// Only glibc's allocator hands big blocks straight back to the system and
// needs telling otherwise (big_message_heap.cpp); other C libraries'
// allocators are left as they are.
void prepare_heap_for_big_messages() noexcept {}

}  // namespace qovra
