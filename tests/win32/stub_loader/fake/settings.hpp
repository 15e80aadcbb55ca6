/*
 * Holds a web view's switches and user agent as plain members behind COM getters and setters. A
 * macro generates each switch with its initial value, and setters store the value and log it
 * through record. Nothing here tells a backend of a change, so code that acts on a setting has to
 * read it when needed.
 */
#pragma once
// The web view's settings with the runtime's documented defaults; every
// change is recorded, in order, for the tests to read.

#include <string>

#include "com.hpp"

namespace qovra::wv2 {

class Settings final : public Object<ICoreWebView2Settings5> {
 public:
// The setter turns any non-zero value into TRUE, so after a put of 5 the getter returns 1. The log
// name is built from the same word: put_IsScriptEnabled appears as Settings.put_IsScriptEnabled.
#define QOVRA_WV2_FLAG(Name, initial)                                       \
  HRESULT STDMETHODCALLTYPE get_##Name(BOOL* out) noexcept override {      \
    if (!out) return E_POINTER;                                             \
    *out = Name##_;                                                         \
    return S_OK;                                                            \
  }                                                                         \
  HRESULT STDMETHODCALLTYPE put_##Name(BOOL value) noexcept override {     \
    Name##_ = value ? TRUE : FALSE;                                         \
    record("put_" #Name, value);                                            \
    return S_OK;                                                            \
  }                                                                         \
  BOOL Name##_ = initial;
  QOVRA_WV2_FLAG(IsScriptEnabled, TRUE)
  QOVRA_WV2_FLAG(IsWebMessageEnabled, TRUE)
  QOVRA_WV2_FLAG(AreDefaultScriptDialogsEnabled, TRUE)
  QOVRA_WV2_FLAG(IsStatusBarEnabled, TRUE)
  QOVRA_WV2_FLAG(AreDevToolsEnabled, TRUE)
  QOVRA_WV2_FLAG(AreDefaultContextMenusEnabled, TRUE)
  QOVRA_WV2_FLAG(AreHostObjectsAllowed, TRUE)
  QOVRA_WV2_FLAG(IsZoomControlEnabled, TRUE)
  QOVRA_WV2_FLAG(IsBuiltInErrorPageEnabled, TRUE)
  QOVRA_WV2_FLAG(AreBrowserAcceleratorKeysEnabled, TRUE)
  QOVRA_WV2_FLAG(IsPasswordAutosaveEnabled, FALSE)
  QOVRA_WV2_FLAG(IsGeneralAutofillEnabled, TRUE)
  QOVRA_WV2_FLAG(IsPinchZoomEnabled, TRUE)
#undef QOVRA_WV2_FLAG
  HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* out) noexcept override;
  // Unlike the switches, this can fail: null is refused and the earlier string stays.
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) noexcept override;
  // Empty until the program sets one: the browser's own then applies.
  std::wstring user_agent_;

 private:
  // Static because it needs only the name and value, not the object.
  static void record(const char* name, BOOL value) noexcept;
};

}  // namespace qovra::wv2
