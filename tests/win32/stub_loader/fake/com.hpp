#pragma once
// COM plumbing for the runtime's fakes: an owning pointer and a reference
// counted object answering QueryInterface for its whole interface chain.

#include <atomic>
#include <cstdint>
#include <tuple>
#include <utility>

#include "not_implemented.hpp"

namespace qovra::wv2 {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(T* p) noexcept : p_(p) {  // NOLINT: adopts a new reference
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& o) noexcept : ComPtr(o.p_) {}
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U>
  ComPtr(const ComPtr<U>& o) noexcept : ComPtr(static_cast<T*>(o.get())) {}  // NOLINT: upcast
  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ComPtr() {
    if (p_) p_->Release();
  }
  static ComPtr adopt(T* p) noexcept {
    ComPtr c;
    c.p_ = p;
    return c;
  }
  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  T** put() noexcept {
    *this = nullptr;
    return &p_;
  }
  // Hands out a new reference through an out parameter.
  template <class U>
  HRESULT copy_to(U** out) const noexcept {
    if (!out) return E_POINTER;
    *out = p_;
    if (p_) p_->AddRef();
    return S_OK;
  }

 private:
  T* p_ = nullptr;
};

template <class Chain>
struct ChainHas;
template <class... I>
struct ChainHas<std::tuple<I...>> {
  static bool has(REFIID iid) noexcept { return ((iid == __uuidof(I)) || ...); }
};

// The object answers for Top and every interface Top inherits, unless
// admits() refuses one (an older runtime's answer).
template <class Top>
class Object : public NotImplemented<Top> {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) noexcept override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == __uuidof(IUnknown) || (ChainHas<typename NotImplemented<Top>::Chain>::has(iid) && admits(iid))) {
      *out = static_cast<Top*>(this);
      this->AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() noexcept override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() noexcept override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  // Lets an object refuse part of its chain.
  virtual bool admits(REFIID) const noexcept { return true; }

 private:
  std::atomic<ULONG> refs_{0};
};

template <class T, class... A>
ComPtr<T> make(A&&... args) {
  return ComPtr<T>(new T(std::forward<A>(args)...));
}

}  // namespace qovra::wv2
