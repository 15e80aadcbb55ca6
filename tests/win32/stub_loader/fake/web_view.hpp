#pragma once
// ICoreWebView2 up to _22 and its profile: records each call, keeps the
// runtime's rules, and hands the effect to the backend. All on the creating
// thread; raise_* are what the backend calls when something happens in the
// page.

#include <memory>
#include <optional>

#include "handlers.hpp"
#include "runtime.hpp"
#include "settings.hpp"
#include "ui_queue.hpp"

namespace qovra::wv2 {

class Controller;

class WebView final : public Object<ICoreWebView2_22> {
 public:
  // The queue must outlive the view, which keeps a reference to it. The controller need only live
  // until detach_controller().
  WebView(UiQueue& queue, std::shared_ptr<Backend> backend, Controller& controller);

  // ICoreWebView2
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) noexcept override;
  // Gives the address last reported by raise_source_changed, so right after Navigate it can still
  // be the old one.
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) noexcept override;
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) noexcept override;
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) noexcept override;
  // The id reaches the program only through the handler, later and from the queue; it is what the
  // remove call expects.
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) noexcept override;
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) noexcept override;
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) noexcept override;
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) noexcept override;
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) noexcept override;
  // Only the matching remove call below takes such a filter away again, with the same address,
  // context and kinds.
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) noexcept override;
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) noexcept override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) noexcept override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) noexcept override;
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* out) noexcept override;
  HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* out) noexcept override;
  HRESULT STDMETHODCALLTYPE Reload() noexcept override;
  HRESULT STDMETHODCALLTYPE Stop() noexcept override;
  HRESULT STDMETHODCALLTYPE get_Profile(ICoreWebView2Profile** out) noexcept override;

// For NavigationStarting this makes add_NavigationStarting, remove_NavigationStarting and the list
// NavigationStarting_, which is given the event's name as text. The lists are public because the
// macro is used in the public part.
#define QOVRA_WV2_EVENT(Name, Handler)                                                              \
  HRESULT STDMETHODCALLTYPE add_##Name(Handler* h, EventRegistrationToken* t) noexcept override {  \
    return Name##_.add(h, t);                                                                       \
  }                                                                                                 \
  HRESULT STDMETHODCALLTYPE remove_##Name(EventRegistrationToken t) noexcept override { return Name##_.remove(t); } \
  Handlers<Handler> Name##_{#Name};
  // Each event named here is also cleared by name in close(), so the two lists must be changed
  // together.
  QOVRA_WV2_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler)
  QOVRA_WV2_EVENT(ContentLoading, ICoreWebView2ContentLoadingEventHandler)
  QOVRA_WV2_EVENT(SourceChanged, ICoreWebView2SourceChangedEventHandler)
  QOVRA_WV2_EVENT(HistoryChanged, ICoreWebView2HistoryChangedEventHandler)
  QOVRA_WV2_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
  QOVRA_WV2_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler)
  QOVRA_WV2_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler)
  QOVRA_WV2_EVENT(WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler)
  QOVRA_WV2_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler)
  QOVRA_WV2_EVENT(DocumentTitleChanged, ICoreWebView2DocumentTitleChangedEventHandler)
  QOVRA_WV2_EVENT(PermissionRequested, ICoreWebView2PermissionRequestedEventHandler)
  QOVRA_WV2_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler)
  QOVRA_WV2_EVENT(ScriptDialogOpening, ICoreWebView2ScriptDialogOpeningEventHandler)
  QOVRA_WV2_EVENT(ContainsFullScreenElementChanged, ICoreWebView2ContainsFullScreenElementChangedEventHandler)
  QOVRA_WV2_EVENT(DOMContentLoaded, ICoreWebView2DOMContentLoadedEventHandler)
  QOVRA_WV2_EVENT(DownloadStarting, ICoreWebView2DownloadStartingEventHandler)
#undef QOVRA_WV2_EVENT

  // What the backend reports; each runs the registered handlers now.
  void raise_web_message(const std::wstring& source, const std::wstring& json, bool is_string, const std::wstring& text);
  void raise_close_requested();
  bool raise_navigation_starting(const std::wstring& uri);  // false when a handler cancelled it
  // A navigation the backend cannot announce (the page's own) still gets
  // an id of its own, which its completion carries.
  void count_unannounced_navigation() { ++navigation_ids_; }
  void raise_source_changed(const std::wstring& uri, bool new_document);
  void raise_content_loading();
  // A failure names the runtime's reason; success is UNKNOWN, as the
  // runtime reports it.
  void raise_navigation_completed(bool success,
                                  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
  void raise_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind, COREWEBVIEW2_PROCESS_FAILED_REASON reason,
                            int exit_code);
  // Runs the handlers for a request that matches a filter and logs the
  // outcome; nullopt when none matched or no handler set a response.
  std::optional<ResourceResponse> raise_resource_request(const ResourceRequest& request, bool* matched);

  // The live list, not a copy: a handler that adds or removes a filter changes it, so do not hold
  // iterators across a raise_ call.
  const std::vector<Filter>& filters() const noexcept { return filters_; }
  const std::wstring& source() const noexcept { return source_; }
  // Null once the controller is gone.
  Controller* controller() noexcept { return controller_; }
  // Must be called before the controller is destroyed, since controller_ does not keep it alive.
  void detach_controller() noexcept { controller_ = nullptr; }
  Settings& settings() noexcept { return *settings_.get(); }
  COREWEBVIEW2_PREFERRED_COLOR_SCHEME color_scheme() const noexcept { return scheme_; }
  void set_color_scheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME scheme);
  bool closed() const noexcept { return closed_; }
  // A second call does nothing. The address, filters, settings and color scheme can still be read
  // afterwards.
  void close();  // from the controller: drops every handler
  UiQueue& queue() noexcept { return queue_; }

 protected:
  // QOVRA_WV2_OLD_RUNTIME=1: a runtime older than the filter by request
  // source (ICoreWebView2_22).
  bool admits(REFIID iid) const noexcept override;

 private:
  std::optional<ResourceResponse> run_resource_handlers(const ResourceRequest& request, bool* matched);
  // add chooses between adding and removing; legacy marks the older pair of calls, and is part of
  // what a removal compares.
  HRESULT filter_call(const char* call, LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds, bool add, bool legacy) noexcept;

  UiQueue& queue_;
  // Shared, so the backend lives at least as long as its views. A backend that counted references
  // to a view in return would have to drop them in closed().
  std::shared_ptr<Backend> backend_;
  // Not owned; null after detach_controller().
  Controller* controller_;
  ComPtr<Settings> settings_;
  ComPtr<ICoreWebView2Profile> profile_;
  // What get_Source answers before the first load.
  std::wstring source_ = L"about:blank";
  // In the order added, duplicates included.
  std::vector<Filter> filters_;
  COREWEBVIEW2_PREFERRED_COLOR_SCHEME scheme_ = COREWEBVIEW2_PREFERRED_COLOR_SCHEME_AUTO;
  // Raised before use, so the first id is "1".
  UINT64 script_ids_ = 0;
  // Advanced by each start that is raised on an open view; completion only reads it.
  UINT64 navigation_ids_ = 0;
  // Set once by close() and never reset.
  bool closed_ = false;
};

}  // namespace qovra::wv2
