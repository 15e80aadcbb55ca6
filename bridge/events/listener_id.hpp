#pragma once
// Listener ids handed out by `listen`.

#include "host/listener_registry.hpp"

namespace qovra {

// Any thread. A random id from the calling thread's own generator, seeded
// from the operating system's entropy source on first use. Ids are not
// sequential and may repeat.
ListenerId draw_listener_id();

}  // namespace qovra
