/*
 * Keeps the windows in creation order under one mutex and passes scripts to their pages. Lookups
 * return shared pointers, so a caller may still hold a Window after its removal; its host is null
 * by then. The host pointer has no lock of its own, so evaluation from other threads is posted and
 * reads it on the UI thread.
 */
#include "host/window_registry.hpp"

#include <algorithm>

namespace qovra {

Window::Window(std::string label, UiDispatcher& ui, WindowHost* host)
    : label_(std::move(label)), ui_(ui), host_(host) {}

// The posted task owns a share of the window, which must itself be held by a shared_ptr for
// shared_from_this to work.
bool Window::evaluate_script(std::string script) {
  if (ui_.is_ui_thread()) {
    if (host_ == nullptr) return false;
    host_->evaluate_script(std::move(script));
    return true;
  }
  // The window may be gone by the time the loop runs this; then the script
  // is dropped, like one evaluated in a closed page.
  return ui_.post([self = shared_from_this(), script = std::move(script)]() mutable {
    if (self->host_ != nullptr) self->host_->evaluate_script(std::move(script));
  });
}

bool Window::evaluate_script(std::string script, ListenerRegistry::Generation document) {
  if (ui_.is_ui_thread()) {
    if (host_ == nullptr) return false;
    if (listeners_.generation() == document) host_->evaluate_script(std::move(script));
    return true;
  }
  // The generation is compared when the task runs, not when it is posted, so a document committed
  // in between still causes the drop. True means the script was handed over, not that it ran.
  return ui_.post([self = shared_from_this(), script = std::move(script), document]() mutable {
    if (self->host_ != nullptr && self->listeners_.generation() == document)
      self->host_->evaluate_script(std::move(script));
  });
}

bool WindowRegistry::add(std::shared_ptr<Window> window) {
  std::lock_guard lock(mutex_);
  auto taken = std::any_of(windows_.begin(), windows_.end(),
                           [&](const auto& w) { return w->label() == window->label(); });
  if (taken) return false;
  windows_.push_back(std::move(window));
  return true;
}

bool WindowRegistry::remove(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto it =
      std::find_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w->label() == label; });
  // An unknown label gives false even when the list is empty, so true is reported just for the
  // removal that empties it.
  if (it == windows_.end()) return false;
  (*it)->detach();
  windows_.erase(it);
  return windows_.empty();
}

std::shared_ptr<Window> WindowRegistry::find(const std::string& label) const {
  std::lock_guard lock(mutex_);
  for (const auto& w : windows_)
    if (w->label() == label) return w;
  return nullptr;
}

std::vector<std::shared_ptr<Window>> WindowRegistry::windows() const {
  std::lock_guard lock(mutex_);
  // A copy, so the caller can walk it unlocked while windows come and go.
  return windows_;
}

std::vector<std::string> WindowRegistry::labels() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  out.reserve(windows_.size());
  for (const auto& w : windows_) out.push_back(w->label());
  return out;
}

bool WindowRegistry::empty() const {
  std::lock_guard lock(mutex_);
  return windows_.empty();
}

}  // namespace qovra
