/*
 * Logs setting changes under a "Settings." prefix and stores the user agent string.
 */
#include "settings.hpp"

#include "recorder.hpp"
#include "text.hpp"

namespace qovra::wv2 {

void Settings::record(const char* name, BOOL value) noexcept {
  record_call((std::string("Settings.") + name).c_str(), {{"value", value != FALSE}});
}

HRESULT STDMETHODCALLTYPE Settings::get_UserAgent(LPWSTR* out) noexcept { return co_string(user_agent_, out); }

HRESULT STDMETHODCALLTYPE Settings::put_UserAgent(LPCWSTR value) noexcept {
  try {
    record_call("Settings.put_UserAgent", {{"value", utf8_or_empty(value)}});
    // The refusal follows the log entry, so a null value is still recorded, as an empty string.
    if (!value) return E_INVALIDARG;
    user_agent_ = value;
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

}  // namespace qovra::wv2
