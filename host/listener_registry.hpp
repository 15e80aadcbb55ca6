#pragma once
// Which events the pages of one window listen to, as the host believes.
// Lives as long as the window, not the document. Its own short lock makes
// it safe from any thread.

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
  void add(const ListenerKey& key, ListenerId id);
  // Removes `id` from the first key holding it and drops the key once empty.
  // An unknown id changes nothing.
  void remove(ListenerId id);
  bool has(const ListenerKey& key) const;

 private:
  mutable std::mutex mutex_;
  std::map<ListenerKey, std::set<ListenerId>> listeners_;
};

}  // namespace qovra
