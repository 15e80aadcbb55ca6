#pragma once
// COM handler objects for the runtime's callbacks: IUnknown plus one handler
// interface, whose Invoke forwards to a std::function. mingw-w64 has no WRL
// Callback<>, so this is ours.
//
// The owner rule: a handler never holds a COM pointer to the object it is
// registered on, nor to anything that owns that object. It may capture the
// host raw, because the host removes every registration (Registrations)
// before it goes; a completion that may outlive its caller captures a
// shared state of its own instead. So the runtime's references to handlers
// never close a cycle back to the controller.

#include <functional>
#include <utility>

#include "host/win32/com/com_ptr.hpp"
#include "host/win32/com/object.hpp"
#include "host/win32/sdk/webview2.hpp"

namespace qovra::win32 {

template <class Method>
struct InvokeOf;
template <class Interface, class... Args>
struct InvokeOf<HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> {
  using Function = std::function<HRESULT(Args...)>;
};

template <class Interface, class Function = typename InvokeOf<decltype(&Interface::Invoke)>::Function>
class Handler;

template <class Interface, class... Args>
class Handler<Interface, std::function<HRESULT(Args...)>> final : public ComObject<Interface> {
 public:
  using Function = std::function<HRESULT(Args...)>;

  explicit Handler(Function function) : function_(std::move(function)) {}

  // An exception never crosses into the runtime. The handler keeps itself
  // alive while it runs: the function may remove its own registration (the
  // page's close request destroys the window, which removes them all).
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) noexcept override {
    ComPtr<Interface> self(this);
    try {
      return function_ ? function_(args...) : S_OK;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

 private:
  ~Handler() override = default;

  Function function_;
};

// A new handler holding `function`; the returned pointer owns the one
// reference it starts with.
template <class Interface, class F>
ComPtr<Interface> make_handler(F&& function) {
  ComPtr<Interface> handler;
  handler.Attach(new Handler<Interface>(typename Handler<Interface>::Function(std::forward<F>(function))));
  return handler;
}

}  // namespace qovra::win32
