#include "host/win32/web_view_settings.hpp"

#include "host/win32/com/com_ptr.hpp"
#include "host/win32/com/hresult.hpp"
#include "host/win32/com/utf16.hpp"

namespace qovra::win32::webview {

namespace {
// Zoom by keys, wheel and pinch, and the developer tools, stay off.
constexpr bool kZoomHotkeys = false;
constexpr bool kDeveloperTools = false;
}  // namespace

Result<void> apply_settings(ICoreWebView2* web_view, bool accelerator_keys,
                            const std::optional<std::string>& user_agent) {
  ComPtr<ICoreWebView2Settings> settings;
  if (const HRESULT got = web_view->get_Settings(&settings); FAILED(got))
    return fail_hresult("the web view's settings cannot be read", got);
  const struct {
    HRESULT(STDMETHODCALLTYPE ICoreWebView2Settings::*put)(BOOL);
    BOOL value;
    const char* what;
  } checked[] = {
      {&ICoreWebView2Settings::put_IsStatusBarEnabled, FALSE, "status bar"},
      {&ICoreWebView2Settings::put_AreDefaultContextMenusEnabled, TRUE, "default context menus"},
      {&ICoreWebView2Settings::put_IsZoomControlEnabled, kZoomHotkeys, "zoom control"},
      {&ICoreWebView2Settings::put_AreDevToolsEnabled, kDeveloperTools, "developer tools"},
  };
  for (const auto& setting : checked) {
    if (const HRESULT put = (settings.Get()->*setting.put)(setting.value); FAILED(put))
      return fail_hresult(std::string("the web view's ") + setting.what + " setting cannot be changed", put);
  }
  if (!accelerator_keys) {
    ComPtr<ICoreWebView2Settings3> settings3;
    if (SUCCEEDED(settings.As(&settings3))) settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
  }
  ComPtr<ICoreWebView2Settings5> settings5;
  if (SUCCEEDED(settings.As(&settings5))) settings5->put_IsPinchZoomEnabled(kZoomHotkeys);
  if (user_agent) {
    ComPtr<ICoreWebView2Settings2> settings2;
    if (SUCCEEDED(settings.As(&settings2))) settings2->put_UserAgent(utf8_to_utf16(*user_agent).c_str());
  }
  return {};
}

}  // namespace qovra::win32::webview
