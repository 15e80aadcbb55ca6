#pragma once
// Which events the pages of one window listen to, as the host believes.
// Lives as long as the window; its entries last as long as the document
// that made them (clear() when a new one is committed or the page's process
// ends). Its own short lock makes it safe from any thread.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace qovra {

using ListenerId = std::uint32_t;

struct ListenerKey {
  std::optional<std::string> window_label;  // none: events of every window
  std::string event;
  friend auto operator<=>(const ListenerKey&, const ListenerKey&) = default;
};

class ListenerRegistry {
 public:
  // Counts the documents the window has shown; clear() starts the next one.
  using Generation = std::uint64_t;

  void add(const ListenerKey& key, ListenerId id);
  // Adds only while `document` is still the current generation, so a call
  // the old page made just before it went cannot leave a hold behind. False
  // when nothing was added.
  bool add(const ListenerKey& key, ListenerId id, Generation document);
  // Removes `id` from the first key holding it and drops the key once empty.
  // An unknown id changes nothing.
  void remove(ListenerId id);
  bool has(const ListenerKey& key) const;

  Generation generation() const;
  // The document these entries stood for has ended: drops them all.
  void clear();

 private:
  mutable std::mutex mutex_;
  Generation generation_ = 0;
  std::map<ListenerKey, std::set<ListenerId>> listeners_;
};

}  // namespace qovra
