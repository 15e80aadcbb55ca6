/*
 * Turns the program's calls on the web view into backend operations, and the backend's reports
 * into event handler calls. A call that acts on the page is logged first, then refused once the
 * view is closed, then checked for null, and only then passed on. Script completions come back
 * through the UiQueue, while the raise_* methods run the handlers at once, on a copy of the list.
 * closed_ gates both directions, filters_ decides which requests reach the handlers, and
 * navigation_ids_ ties a navigation's start to its completion. COM methods that may throw catch
 * everything, because an exception leaving a noexcept method would end the process.
 */
#include "web_view.hpp"

#include "args.hpp"
#include "controller.hpp"
#include "glob.hpp"
#include "text.hpp"

namespace qovra::wv2 {

namespace {

// ERROR_INVALID_STATE is 5023, or 0x139F, so callers see 0x8007139F.
constexpr HRESULT closed_error = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

class Profile final : public Object<ICoreWebView2Profile> {
 public:
  explicit Profile(WebView& view) : view_(view) {}
  HRESULT STDMETHODCALLTYPE get_ProfileName(LPWSTR* out) noexcept override { return co_string(L"Default", out); }
  HRESULT STDMETHODCALLTYPE get_IsInPrivateModeEnabled(BOOL* out) noexcept override {
    if (!out) return E_POINTER;
    *out = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME* out) noexcept override {
    if (!out) return E_POINTER;
    *out = view_.color_scheme();
    return S_OK;
  }
  // Succeeds on a closed view too: the value is kept and logged, and just the backend is left out.
  HRESULT STDMETHODCALLTYPE put_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME value) noexcept override {
    try {
      view_.set_color_scheme(value);
      return S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }

 private:
  // A plain reference, since the view owns its profile; a counted one would form a cycle that
  // keeps both alive. The profile must therefore not be used after the view is gone.
  WebView& view_;
};

// For the log only. A value outside the enum is also written as "auto", though scheme_ keeps the
// number as it was given.
const char* scheme_name(COREWEBVIEW2_PREFERRED_COLOR_SCHEME s) {
  switch (s) {
    case COREWEBVIEW2_PREFERRED_COLOR_SCHEME_LIGHT: return "light";
    case COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK: return "dark";
    default: return "auto";
  }
}

}  // namespace

WebView::WebView(UiQueue& queue, std::shared_ptr<Backend> backend, Controller& controller)
    : queue_(queue), backend_(std::move(backend)), controller_(&controller), settings_(make<Settings>()) {
  // The view is still being built here, which is fine as Profile's constructor merely stores the
  // reference.
  profile_ = ComPtr<ICoreWebView2Profile>(new Profile(*this));
}

bool WebView::admits(REFIID iid) const noexcept {
  // Read once per process, at the first query; changing the variable afterwards has no effect.
  static const bool old = environment_flag(L"QOVRA_WV2_OLD_RUNTIME");
  return !(old && iid == __uuidof(ICoreWebView2_22));
}

void WebView::set_color_scheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME scheme) {
  scheme_ = scheme;
  record_call("Profile.put_PreferredColorScheme", {{"value", scheme_name(scheme)}});
  if (!closed_) backend_->color_scheme_changed(*this, scheme);
}

HRESULT STDMETHODCALLTYPE WebView::get_Settings(ICoreWebView2Settings** out) noexcept { return settings_.copy_to(out); }

// source_ changes in raise_source_changed, not in Navigate, so right after Navigate this still
// gives the previous address.
HRESULT STDMETHODCALLTYPE WebView::get_Source(LPWSTR* uri) noexcept { return co_string(source_, uri); }

HRESULT STDMETHODCALLTYPE WebView::Navigate(LPCWSTR uri) noexcept {
  try {
    // Logged before the checks, so a refused call shows up in the log as well.
    record_call("Navigate", {{"uri", utf8_or_empty(uri)}});
    // Tested before the argument: a null address on a closed view gives closed_error, not
    // E_INVALIDARG.
    if (closed_) return closed_error;
    if (!uri) return E_INVALIDARG;
    backend_->navigate(*this, uri);
    // Means the backend took the request; whether the page loads is told later by
    // NavigationCompleted.
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT STDMETHODCALLTYPE WebView::NavigateToString(LPCWSTR html) noexcept {
  try {
    record_call("NavigateToString", {{"html", utf8_or_empty(html)}});
    if (closed_) return closed_error;
    if (!html) return E_INVALIDARG;
    backend_->navigate_to_string(*this, html);
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT STDMETHODCALLTYPE WebView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) noexcept {
  try {
    // The number is used up even if the call is refused below: after a null script took "1", the
    // next script gets "2". The backend receives the same id, so a later remove can name the
    // script.
    const std::wstring id = std::to_wstring(++script_ids_);
    record_call("AddScriptToExecuteOnDocumentCreated", {{"script", utf8_or_empty(script)}, {"id", utf8(id)}});
    if (closed_) return closed_error;
    if (!script) return E_INVALIDARG;
    // The program may release its handler as soon as this call returns, so a reference is held
    // until the completion has run. The view is held likewise, because the callback needs its
    // queue_.
    ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> done(handler);
    ComPtr<WebView> self(this);
    backend_->add_script(*this, id, script, [self, done, id](HRESULT hr) {
      // Posted even if the backend calls back at once, so the handler never runs inside this call.
      // A null handler is allowed, and a failure passes a null id.
      self->queue_.post([done, id, hr] {
        if (done) done->Invoke(hr, SUCCEEDED(hr) ? id.c_str() : nullptr);
      });
    });
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT STDMETHODCALLTYPE WebView::RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) noexcept {
  try {
    record_call("RemoveScriptToExecuteOnDocumentCreated", {{"id", utf8_or_empty(id)}});
    if (closed_) return closed_error;
    // A null id is ignored with S_OK, unlike the null script above. The backend returns nothing
    // here, so an unknown id is not reported either.
    if (id) backend_->remove_script(*this, id);
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT STDMETHODCALLTYPE WebView::ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) noexcept {
  try {
    record_call("ExecuteScript", {{"script", utf8_or_empty(script)}});
    if (closed_) return closed_error;
    if (!script) return E_INVALIDARG;
    ComPtr<ICoreWebView2ExecuteScriptCompletedHandler> done(handler);
    ComPtr<WebView> self(this);
    backend_->execute_script(*this, script, [self, done](HRESULT hr, std::wstring result) {
      // The task keeps its own copy of the result, since the pointer given to Invoke must stay
      // valid until that call returns.
      self->queue_.post([done, hr, result] {
        if (done) done->Invoke(hr, SUCCEEDED(hr) ? result.c_str() : nullptr);
      });
    });
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

// The shared body of the four filter calls: add chooses between adding and removing, and legacy
// keeps the older and newer calls' filters apart.
HRESULT WebView::filter_call(const char* call, LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                             COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds, bool add, bool legacy) noexcept {
  try {
    record_call(call, {{"uri", utf8_or_empty(uri)}, {"context", static_cast<int>(context)}, {"sourceKinds", static_cast<int>(kinds)}});
    if (closed_) return closed_error;
    if (!uri) return E_INVALIDARG;
    if (add) {
      filters_.push_back({uri, context, kinds, legacy});
    } else {
      const auto before = filters_.size();
      // Compares the pattern as text, not as a glob, and drops every equal entry: a filter added
      // twice is gone after one remove, and a second remove gives ERROR_NOT_FOUND. Since legacy
      // must agree too, the newer call cannot remove a filter added by the older one, even with
      // the document kind.
      std::erase_if(filters_, [&](const Filter& f) {
        return f.uri == uri && f.context == context && f.kinds == kinds && f.legacy == legacy;
      });
      if (filters_.size() == before) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    }
    // Reached only when the list really changed; the backend can read the new list through
    // filters().
    backend_->filters_changed(*this);
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

// The older call covers the main frame and its same-origin frames: the
// document source kind.
HRESULT STDMETHODCALLTYPE WebView::AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) noexcept {
  return filter_call("AddWebResourceRequestedFilter", uri, context, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT, true, true);
}
HRESULT STDMETHODCALLTYPE WebView::RemoveWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) noexcept {
  return filter_call("RemoveWebResourceRequestedFilter", uri, context, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT, false, true);
}
HRESULT STDMETHODCALLTYPE WebView::AddWebResourceRequestedFilterWithRequestSourceKinds(
    LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) noexcept {
  return filter_call("AddWebResourceRequestedFilterWithRequestSourceKinds", uri, context, kinds, true, false);
}
HRESULT STDMETHODCALLTYPE WebView::RemoveWebResourceRequestedFilterWithRequestSourceKinds(
    LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) noexcept {
  return filter_call("RemoveWebResourceRequestedFilterWithRequestSourceKinds", uri, context, kinds, false, false);
}

// The message goes to the log alone, as Backend has no operation for it; the JSON is not checked.
HRESULT STDMETHODCALLTYPE WebView::PostWebMessageAsJson(LPCWSTR json) noexcept {
  record_call("PostWebMessageAsJson", {{"json", utf8_or_empty(json)}});
  return closed_ ? closed_error : S_OK;
}
HRESULT STDMETHODCALLTYPE WebView::PostWebMessageAsString(LPCWSTR text) noexcept {
  record_call("PostWebMessageAsString", {{"text", utf8_or_empty(text)}});
  return closed_ ? closed_error : S_OK;
}
// Gives the id of the process this code runs in, so a caller that opens it gets itself, not a
// separate browser.
HRESULT STDMETHODCALLTYPE WebView::get_BrowserProcessId(UINT32* out) noexcept {
  if (!out) return E_POINTER;
  *out = GetCurrentProcessId();
  return S_OK;
}
HRESULT STDMETHODCALLTYPE WebView::get_DocumentTitle(LPWSTR* out) noexcept { return co_string(L"", out); }
HRESULT STDMETHODCALLTYPE WebView::Reload() noexcept {
  try {
    record_call("Reload");
    if (closed_) return closed_error;
    backend_->reload(*this);
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}
HRESULT STDMETHODCALLTYPE WebView::Stop() noexcept {
  record_call("Stop");
  return closed_ ? closed_error : S_OK;
}
HRESULT STDMETHODCALLTYPE WebView::get_Profile(ICoreWebView2Profile** out) noexcept { return profile_.copy_to(out); }

void WebView::raise_web_message(const std::wstring& source, const std::wstring& json, bool is_string,
                                const std::wstring& text) {
  if (closed_) return;
  // Logged before the setting is checked, so a message the program has disabled still leaves a
  // line, with the number of handlers registered.
  record_event("WebMessageReceived", {{"source", utf8(source)}, {"json", utf8(json)}, {"string", is_string},
                                      {"handlers", WebMessageReceived_.size()}});
  if (!settings_->IsWebMessageEnabled_) return;
  const auto args = make_message_args(source, json, is_string, text);
  // The copy holds a reference to each handler, so one that removes itself or closes the view does
  // not break the loop; the rest of the copy still runs.
  for (const auto& h : WebMessageReceived_.snapshot()) h->Invoke(this, args.get());
}

void WebView::raise_close_requested() {
  if (closed_) return;
  record_event("WindowCloseRequested", {{"handlers", WindowCloseRequested_.size()}});
  for (const auto& h : WindowCloseRequested_.snapshot()) h->Invoke(this, nullptr);
}

// Takes a new id even if the navigation is then cancelled. A closed view answers false, the same
// as a cancellation.
bool WebView::raise_navigation_starting(const std::wstring& uri) {
  if (closed_) return false;
  const auto args = make_navigation_starting_args(uri, ++navigation_ids_);
  for (const auto& h : NavigationStarting_.snapshot()) h->Invoke(this, args.get());
  // Asked after the last handler, as all of them share one args object; the log line has to wait
  // for this answer.
  const bool go = !navigation_cancelled(args.get());
  record_event("NavigationStarting", {{"uri", utf8(uri)}, {"cancelled", !go}});
  return go;
}

void WebView::raise_source_changed(const std::wstring& uri, bool new_document) {
  if (closed_) return;
  // Must be compared before source_ is overwritten. The new address is stored before the handlers
  // run, so get_Source inside a handler already returns it.
  const bool changed = uri != source_;
  source_ = uri;
  record_event("SourceChanged", {{"uri", utf8(uri)}, {"newDocument", new_document}});
  // The same address in the same document is logged but raises nothing; a reload of that address
  // counts as a new document and does raise the event.
  if (!changed && !new_document) return;
  const auto args = make_source_changed_args(new_document);
  for (const auto& h : SourceChanged_.snapshot()) h->Invoke(this, args.get());
}

void WebView::raise_content_loading() {
  if (closed_) return;
  for (const auto& h : ContentLoading_.snapshot()) h->Invoke(this, nullptr);
}

void WebView::raise_navigation_completed(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status) {
  if (closed_) return;
  record_event("NavigationCompleted", {{"success", success}, {"webErrorStatus", static_cast<int>(status)}});
  // Carries the latest id, so the backend must report a completion before it starts or counts the
  // next navigation; otherwise the completion of 1 would go out as 2.
  const auto args = make_navigation_completed_args(success, navigation_ids_, status);
  for (const auto& h : NavigationCompleted_.snapshot()) h->Invoke(this, args.get());
}

void WebView::raise_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind, COREWEBVIEW2_PROCESS_FAILED_REASON reason,
                                   int exit_code) {
  if (closed_) return;
  record_event("ProcessFailed", {{"kind", static_cast<int>(kind)},
                                 {"reason", static_cast<int>(reason)},
                                 {"exitCode", exit_code},
                                 {"handlers", ProcessFailed_.size()}});
  const auto args = make_process_failed_args(kind, reason, exit_code);
  for (const auto& h : ProcessFailed_.snapshot()) h->Invoke(this, args.get());
}

// matched must not be null. One line is logged for each request, even an unmatched one: a null
// response with matched true means that no handler supplied one.
std::optional<ResourceResponse> WebView::raise_resource_request(const ResourceRequest& request, bool* matched) {
  auto response = run_resource_handlers(request, matched);
  nlohmann::json line{{"uri", utf8(request.uri)}, {"method", utf8(request.method)}, {"matched", *matched}};
  if (response) {
    // An array of name and value pairs rather than an object, which keeps the order and repeated
    // names such as two Set-Cookie headers.
    nlohmann::json headers = nlohmann::json::array();
    for (const auto& [n, v] : response->headers) headers.push_back({utf8(n), utf8(v)});
    line["response"] = {{"status", response->status}, {"reason", utf8(response->reason)}, {"headers", headers},
                        {"body", response->body}};
  } else {
    line["response"] = nullptr;
  }
  record_event("WebResourceResponse", line);
  return response;
}

std::optional<ResourceResponse> WebView::run_resource_handlers(const ResourceRequest& request, bool* matched) {
  *matched = false;
  if (closed_) return std::nullopt;
  // A filter must fit in address, context and source at once. Kinds are bits: a mask of 3 admits
  // source 2 (3 & 2 = 2), a mask of 1 does not (1 & 2 = 0). Several matching filters still run the
  // handlers just once.
  for (const auto& f : filters_)
    if (filter_matches(f.uri, request.uri) &&
        (f.context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || f.context == request.context) &&
        (f.kinds & request.source) != 0)
      *matched = true;
  if (!*matched) return std::nullopt;
  const auto args = make_resource_args(request);
  for (const auto& h : WebResourceRequested_.snapshot()) h->Invoke(this, args.get());
  // Read once, after every handler has seen the shared args.
  const auto response = response_of(args.get());
  if (!response) return std::nullopt;
  return read_response(response.get());
}

void WebView::close() {
  if (closed_) return;
  // Set before the backend is told, so calls and events that come back during the shutdown are
  // refused and a second close does nothing.
  closed_ = true;
  backend_->closed(*this);
  // A handler often holds a reference to the view, and dropping it breaks that cycle. An event
  // added to the header's QOVRA_WV2_EVENT list needs its own line here.
  NavigationStarting_.clear();
  ContentLoading_.clear();
  SourceChanged_.clear();
  HistoryChanged_.clear();
  NavigationCompleted_.clear();
  WebMessageReceived_.clear();
  WebResourceRequested_.clear();
  WindowCloseRequested_.clear();
  NewWindowRequested_.clear();
  DocumentTitleChanged_.clear();
  PermissionRequested_.clear();
  ProcessFailed_.clear();
  ScriptDialogOpening_.clear();
  ContainsFullScreenElementChanged_.clear();
  DOMContentLoaded_.clear();
  DownloadStarting_.clear();
}

}  // namespace qovra::wv2
