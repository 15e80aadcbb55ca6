#pragma once
// Strings the runtime and the options object pass in CoTaskMemAlloc memory.

#include <objbase.h>

#include <memory>
#include <string_view>

namespace qovra::win32 {

struct CoTaskFree {
  void operator()(void* memory) const noexcept { CoTaskMemFree(memory); }
};
// Owns a string the runtime handed over; frees it with CoTaskMemFree.
using CoTaskString = std::unique_ptr<wchar_t, CoTaskFree>;

// A copy of `text` for a caller that frees it with CoTaskMemFree; null when
// memory runs out.
inline wchar_t* co_task_copy(std::wstring_view text) noexcept {
  auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (copy == nullptr) return nullptr;
  text.copy(copy, text.size());
  copy[text.size()] = L'\0';
  return copy;
}

// Reads an LPWSTR out-parameter into an owned string:
//   CoTaskString uri; request->get_Uri(out_string(uri));
class OutString {
 public:
  explicit OutString(CoTaskString& target) : target_(target) {}
  OutString(const OutString&) = delete;
  OutString& operator=(const OutString&) = delete;
  ~OutString() { target_.reset(raw_); }
  operator LPWSTR*() noexcept { return &raw_; }

 private:
  CoTaskString& target_;
  LPWSTR raw_ = nullptr;
};
inline OutString out_string(CoTaskString& target) { return OutString(target); }

inline std::wstring_view view(const CoTaskString& text) {
  return text ? std::wstring_view(text.get()) : std::wstring_view();
}

}  // namespace qovra::win32
