#pragma once
// An event's registered handlers, with the runtime's tokens. Raising walks a
// copy, so a handler may remove itself or others while it runs.

#include <vector>

#include "com.hpp"
#include "recorder.hpp"

namespace qovra::wv2 {

INT64 next_token() noexcept;

template <class Handler>
class Handlers {
 public:
  explicit Handlers(const char* event) : event_(event) {}
  HRESULT add(Handler* handler, EventRegistrationToken* token) noexcept {
    try {
      if (!handler || !token) return E_POINTER;
      token->value = next_token();
      list_.emplace_back(token->value, ComPtr<Handler>(handler));
      record_call((std::string("add_") + event_).c_str(), {{"token", token->value}});
      return S_OK;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT remove(EventRegistrationToken token) noexcept {
    try {
      bool known = false;
      for (auto it = list_.begin(); it != list_.end(); ++it)
        if (it->first == token.value) {
          list_.erase(it);
          known = true;
          break;
        }
      record_call((std::string("remove_") + event_).c_str(), {{"token", token.value}, {"known", known}});
      return S_OK;  // the runtime ignores unknown tokens
    } catch (...) {
      return E_FAIL;
    }
  }
  std::vector<ComPtr<Handler>> snapshot() const {
    std::vector<ComPtr<Handler>> out;
    for (const auto& [t, h] : list_) out.push_back(h);
    return out;
  }
  size_t size() const noexcept { return list_.size(); }
  void clear() noexcept { list_.clear(); }

 private:
  const char* event_;
  std::vector<std::pair<INT64, ComPtr<Handler>>> list_;
};

}  // namespace qovra::wv2
