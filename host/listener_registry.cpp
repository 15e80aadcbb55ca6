#include "host/listener_registry.hpp"

namespace qovra {

void ListenerRegistry::add(const ListenerKey& key, ListenerId id) {
  std::lock_guard lock(mutex_);
  listeners_[key].insert(id);
}

void ListenerRegistry::remove(ListenerId id) {
  std::lock_guard lock(mutex_);
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
    if (it->second.erase(id) != 0) {
      if (it->second.empty()) listeners_.erase(it);
      return;
    }
  }
}

bool ListenerRegistry::has(const ListenerKey& key) const {
  std::lock_guard lock(mutex_);
  return listeners_.contains(key);
}

}  // namespace qovra
