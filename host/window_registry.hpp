#pragma once
// The windows of the run, by label. Window objects are shared with worker
// threads; the platform WindowHost inside is touched on the UI thread only.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/listener_registry.hpp"
#include "host/ui_dispatcher.hpp"
#include "host/window_host.hpp"

namespace qovra {

class Window : public std::enable_shared_from_this<Window> {
 public:
  // `host` is owned by the platform layer and must outlive the window's
  // attachment (until detach()).
  Window(std::string label, UiDispatcher& ui, WindowHost* host);
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const std::string& label() const noexcept { return label_; }
  ListenerRegistry& listeners() noexcept { return listeners_; }

  // Any thread. Evaluates `script` in the window's page, at once on the UI
  // thread or through the loop from elsewhere, in hand-over order. False
  // when the script could not be handed over (the loop is ending, or on the
  // UI thread the window is gone).
  bool evaluate_script(std::string script);
  // As above, for a script meant for one document of the window: once a
  // newer document is committed, the script is dropped, as one evaluated in
  // a closed page would be.
  bool evaluate_script(std::string script, ListenerRegistry::Generation document);

  // UI thread only. The live host, or null once the window is destroyed.
  WindowHost* host() const noexcept { return host_; }
  // UI thread only. Called when the platform window is destroyed.
  void detach() noexcept { host_ = nullptr; }

  UiDispatcher& ui() const noexcept { return ui_; }

 private:
  std::string label_;
  UiDispatcher& ui_;
  WindowHost* host_;  // UI thread only
  ListenerRegistry listeners_;
};

class WindowRegistry {
 public:
  // UI thread. False when the label is taken.
  bool add(std::shared_ptr<Window> window);
  // UI thread. Removes and detaches the window; returns true when it was the
  // last one.
  bool remove(const std::string& label);

  // Any thread.
  std::shared_ptr<Window> find(const std::string& label) const;
  std::vector<std::shared_ptr<Window>> windows() const;  // in creation order
  std::vector<std::string> labels() const;
  bool empty() const;

  // Any thread. Runs `fn` on every window in creation order while holding
  // the window list, stopping at the first window for which it returns false.
  template <class Fn>
  bool for_each_while(Fn&& fn) const {
    std::lock_guard lock(mutex_);
    for (const auto& w : windows_)
      if (!fn(*w)) return false;
    return true;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Window>> windows_;
};

}  // namespace qovra
