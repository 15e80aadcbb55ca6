/*
 * Records which listener ids are registered under each key, with one mutex around every access.
 * clear() empties the table and raises the generation, which marks later adds for the former
 * document as stale.
 */
#include "host/listener_registry.hpp"

namespace qovra {

void ListenerRegistry::add(const ListenerKey& key, ListenerId id) {
  std::lock_guard lock(mutex_);
  listeners_[key].insert(id);
}

// Checks and inserts under one lock, so a clear() cannot slip in between and leave an old
// document's listener behind.
bool ListenerRegistry::add(const ListenerKey& key, ListenerId id, Generation document) {
  std::lock_guard lock(mutex_);
  if (document != generation_) return false;
  listeners_[key].insert(id);
  return true;
}

void ListenerRegistry::remove(ListenerId id) {
  std::lock_guard lock(mutex_);
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
    if (it->second.erase(id) != 0) {
      // has() only looks for the key, so an emptied set must go. The erase invalidates `it`, hence
      // the return right after.
      if (it->second.empty()) listeners_.erase(it);
      return;
    }
  }
}

bool ListenerRegistry::has(const ListenerKey& key) const {
  std::lock_guard lock(mutex_);
  return listeners_.contains(key);
}

ListenerRegistry::Generation ListenerRegistry::generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

void ListenerRegistry::clear() {
  std::lock_guard lock(mutex_);
  listeners_.clear();
  ++generation_;
}

}  // namespace qovra
