#pragma once
// Event registrations on runtime objects, each removed with its own token
// when the owner clears them or goes.

#include <functional>
#include <vector>

#include "base/error.hpp"
#include "host/win32/com/com_ptr.hpp"
#include "host/win32/com/hresult.hpp"
#include "host/win32/sdk/webview2.hpp"

namespace qovra::win32 {

class Registrations {
 public:
  Registrations() = default;
  Registrations(const Registrations&) = delete;
  Registrations& operator=(const Registrations&) = delete;
  ~Registrations() { clear(); }

  // source->add(handler, &token), remembered for source->remove(token).
  template <class Source, class HandlerInterface>
  Result<void> add(const ComPtr<Source>& source,
                   HRESULT (STDMETHODCALLTYPE Source::*add)(HandlerInterface*, EventRegistrationToken*),
                   const ComPtr<HandlerInterface>& handler,
                   HRESULT (STDMETHODCALLTYPE Source::*remove)(EventRegistrationToken), const char* what) {
    EventRegistrationToken token{};
    const HRESULT result = (source.Get()->*add)(handler.Get(), &token);
    if (FAILED(result)) return fail_hresult(std::string("the web view's ") + what + " cannot be observed", result);
    removers_.push_back([source, remove, token] { (source.Get()->*remove)(token); });
    return {};
  }

  // Removes every registration, the last one first.
  void clear() noexcept {
    auto removers = std::move(removers_);
    removers_.clear();
    for (auto it = removers.rbegin(); it != removers.rend(); ++it) {
      try {
        (*it)();
      } catch (...) {
      }
    }
  }

 private:
  std::vector<std::function<void()>> removers_;
};

}  // namespace qovra::win32
