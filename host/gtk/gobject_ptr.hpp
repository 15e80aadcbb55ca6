#pragma once
// RAII for GLib: one owned GObject reference, and one signal connection that
// is cut when its owner goes away.

#include <glib-object.h>

#include <forward_list>
#include <utility>

namespace qovra::gtk {

// Owns one reference to a GObject (or nothing). Adopts the reference it is
// given; use ref() to take an extra one.
template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  explicit GObjectPtr(T* adopted) noexcept : ptr_(adopted) {}
  static GObjectPtr ref(T* borrowed) noexcept {
    if (borrowed != nullptr) g_object_ref(borrowed);
    return GObjectPtr(borrowed);
  }
  GObjectPtr(GObjectPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& other) noexcept {
    if (this != &other) reset(std::exchange(other.ptr_, nullptr));
    return *this;
  }
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  ~GObjectPtr() { reset(); }

  void reset(T* adopted = nullptr) noexcept {
    T* old = std::exchange(ptr_, adopted);
    if (old != nullptr) g_object_unref(old);
  }
  T* get() const noexcept { return ptr_; }
  explicit operator bool() const noexcept { return ptr_ != nullptr; }

 private:
  T* ptr_ = nullptr;
};

// One handler connected to one instance; disconnected on destruction unless
// the instance is already gone (a weak pointer tells).
class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, gulong id) noexcept : instance_(instance), id_(id) {
    g_object_add_weak_pointer(G_OBJECT(instance_), &instance_);
  }
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;
  SignalConnection(SignalConnection&&) = delete;
  SignalConnection& operator=(SignalConnection&&) = delete;
  ~SignalConnection() {
    if (instance_ == nullptr) return;
    g_signal_handler_disconnect(instance_, id_);
    g_object_remove_weak_pointer(G_OBJECT(instance_), &instance_);
  }

 private:
  gpointer instance_ = nullptr;
  gulong id_ = 0;
};

// The connections of one owner, cut in reverse order of connection when the
// owner goes away.
class SignalConnections {
 public:
  template <class Instance>
  void connect(Instance* instance, const char* signal, GCallback handler, gpointer data) {
    connections_.emplace_front(instance, g_signal_connect(instance, signal, handler, data));
  }
  // Runs `handler` after the instance's own handler for the signal.
  template <class Instance>
  void connect_after(Instance* instance, const char* signal, GCallback handler, gpointer data) {
    connections_.emplace_front(instance, g_signal_connect_after(instance, signal, handler, data));
  }

 private:
  std::forward_list<SignalConnection> connections_;
};

// A GError that frees itself.
class GErrorPtr {
 public:
  GErrorPtr() = default;
  GErrorPtr(const GErrorPtr&) = delete;
  GErrorPtr& operator=(const GErrorPtr&) = delete;
  ~GErrorPtr() {
    if (error_ != nullptr) g_error_free(error_);
  }
  GError** out() noexcept { return &error_; }
  GError* get() const noexcept { return error_; }
  const char* message() const noexcept { return error_ != nullptr ? error_->message : ""; }
  explicit operator bool() const noexcept { return error_ != nullptr; }

 private:
  GError* error_ = nullptr;
};

}  // namespace qovra::gtk
