#include "host/win32/profile_options.hpp"

#include "host/win32/com/co_task.hpp"
#include "host/win32/com/object.hpp"
#include "host/win32/com/utf16.hpp"

#ifndef QOVRA_WEBVIEW2_TARGET_VERSION
#error "the build passes the SDK's CORE_WEBVIEW_TARGET_PRODUCT_VERSION as QOVRA_WEBVIEW2_TARGET_VERSION"
#endif

namespace qovra::win32::webview {

namespace {

// The newer option interfaces (Options2 and on) are not ours: QueryInterface
// answers for this one alone.
class EnvironmentOptions final : public ComObject<ICoreWebView2EnvironmentOptions> {
 public:
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) noexcept override {
    return get(arguments_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) noexcept override {
    return put(arguments_, value);
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) noexcept override { return get(language_, value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) noexcept override { return put(language_, value); }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) noexcept override {
    return get(target_version_, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) noexcept override {
    return put(target_version_, value);
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) noexcept override {
    if (allow == nullptr) return E_POINTER;
    *allow = allow_single_sign_on_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) noexcept override {
    allow_single_sign_on_ = allow;
    return S_OK;
  }

 private:
  ~EnvironmentOptions() = default;

  static HRESULT get(const std::wstring& field, LPWSTR* value) noexcept {
    if (value == nullptr) return E_POINTER;
    *value = co_task_copy(field);
    return *value != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  static HRESULT put(std::wstring& field, LPCWSTR value) noexcept {
    try {
      field = value != nullptr ? value : L"";
      return S_OK;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }

  std::wstring arguments_;
  std::wstring language_;
  std::wstring target_version_ = target_browser_version();
  BOOL allow_single_sign_on_ = FALSE;
};

}  // namespace

std::wstring user_interface_language() {
  wchar_t name[32] = {};
  const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  if (LCIDToLocaleName(locale, name, 32, LOCALE_ALLOW_NEUTRAL_NAMES) == 0) return {};
  return name;
}

std::wstring browser_arguments(const std::optional<std::string>& configured) {
  if (configured) return utf8_to_utf16(*configured);
  return kDefaultBrowserArguments;
}

std::wstring target_browser_version() { return QOVRA_WEBVIEW2_TARGET_VERSION; }

ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options() {
  ComPtr<ICoreWebView2EnvironmentOptions> options;
  options.Attach(new EnvironmentOptions());
  return options;
}

}  // namespace qovra::win32::webview
