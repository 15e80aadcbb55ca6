#pragma once
// One reference to a COM object, released on destruction. Ours, not
// mingw-w64's <wrl/client.h>: that one's Attach adds a reference, unlike
// Microsoft's, and every object made with `new` would leak through it.

#include <unknwn.h>

#include <cstddef>
#include <utility>

namespace qovra::win32 {

template <class T>
class ComPtr {
 public:
  ComPtr() noexcept = default;
  ComPtr(std::nullptr_t) noexcept {}
  // Takes a reference of its own.
  ComPtr(T* object) noexcept : object_(object) { add_ref(); }
  ComPtr(const ComPtr& other) noexcept : object_(other.object_) { add_ref(); }
  ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ~ComPtr() { release(); }

  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }

  T* Get() const noexcept { return object_; }
  T* operator->() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }

  // Adopts a reference the caller already holds (a new object, or one
  // returned by a call that adds it).
  void Attach(T* object) noexcept {
    release();
    object_ = object;
  }
  T* Detach() noexcept { return std::exchange(object_, nullptr); }
  void Reset() noexcept { release(); }

  // For an out-parameter: drops what is held first.
  T** operator&() noexcept {
    release();
    return &object_;
  }
  T** GetAddressOf() noexcept { return &object_; }

  // x.As(&other): the interface `other` holds, or E_NOINTERFACE.
  template <class U>
  HRESULT As(U** other) const noexcept {
    if (object_ == nullptr) return E_POINTER;
    return object_->QueryInterface(__uuidof(U), reinterpret_cast<void**>(other));
  }

 private:
  void add_ref() noexcept {
    if (object_ != nullptr) object_->AddRef();
  }
  void release() noexcept {
    if (T* object = std::exchange(object_, nullptr)) object->Release();
  }

  T* object_ = nullptr;
};

}  // namespace qovra::win32
