#pragma once
// ICoreWebView2Environment and the loader's entry points, shared by the
// recording stub and the Chromium stand-in; each DLL supplies its backend
// through make_backend.

#include <memory>

#include "com.hpp"
#include "runtime.hpp"
#include "ui_queue.hpp"

namespace qovra::wv2 {

// Defined by each DLL: the backend for a new environment, or an error that
// the completion handler reports.
std::shared_ptr<Backend> make_backend(const EnvironmentSetup& setup, UiQueue& queue, HRESULT* error);
// The browser version the DLL claims.
const wchar_t* browser_version() noexcept;

class Environment final : public Object<ICoreWebView2Environment> {
 public:
  Environment(UiQueue& queue, std::shared_ptr<Backend> backend) : queue_(queue), backend_(std::move(backend)) {}
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) noexcept override;
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** out) noexcept override;
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* out) noexcept override;
  HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(ICoreWebView2NewBrowserVersionAvailableEventHandler*,
                                                           EventRegistrationToken* token) noexcept override;
  HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken) noexcept override { return S_OK; }

 private:
  UiQueue& queue_;
  std::shared_ptr<Backend> backend_;
};

}  // namespace qovra::wv2
