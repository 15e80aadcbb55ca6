/*
 * Wraps plain values in COM objects for web view events and web resources, and reads back what a
 * handler put into them. The make_ functions hide the classes, so callers work through interfaces.
 * For a resource request, make_resource_args wraps the request, a handler may attach a response,
 * response_of fetches it and read_response flattens it into status, reason, headers and body. A
 * starting navigation goes the same way: navigation_cancelled must be asked after the handlers
 * have run. Header lists keep their order and duplicates, and names match regardless of case.
 */
#include "args.hpp"

#include <shlwapi.h>

#include "text.hpp"

namespace qovra::wv2 {

namespace {

// Walks its own copy of the headers, so changing the collection afterwards doesn't disturb a walk
// in progress.
class HeaderIterator final : public Object<ICoreWebView2HttpHeadersCollectionIterator> {
 public:
  explicit HeaderIterator(HeaderList list) : list_(std::move(list)) {}
  HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) noexcept override {
    if (!name || !value) return E_POINTER;
    // Reached with an empty list or after the last header; neither output is written then.
    if (at_ >= list_.size()) return HRESULT_FROM_WIN32(ERROR_INVALID_INDEX);
    co_string(list_[at_].first, name);
    return co_string(list_[at_].second, value);
  }
  HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has) noexcept override {
    if (!has) return E_POINTER;
    *has = at_ < list_.size();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has_next) noexcept override {
    if (!has_next) return E_POINTER;
    // Stops at the end of the list: with two headers, the first call moves to index 1 and reports
    // TRUE, the second moves to 2 and reports FALSE, and further calls stay at 2.
    if (at_ < list_.size()) ++at_;
    *has_next = at_ < list_.size();
    return S_OK;
  }

 private:
  HeaderList list_;
  size_t at_ = 0;
};

// Compares without regard to case. A null name matches nothing, so look-ups with null simply find
// no header.
bool same_name(const std::wstring& a, LPCWSTR b) { return b && _wcsicmp(a.c_str(), b) == 0; }

// Both header collections share one list and its look-ups.
template <class Interface>
class Headers : public Object<Interface> {
 public:
  explicit Headers(HeaderList list) : list_(std::move(list)) {}
  // Joins the values of equally named headers in list order: two entries with a and b give "a, b".
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) noexcept override {
    // The method is noexcept, so an exception from the string work would end the process if it got
    // out; it becomes an error code instead.
    try {
      std::wstring joined;
      bool found = false;
      for (const auto& [n, v] : list_)
        if (same_name(n, name)) {
          joined += (found ? L", " : L"") + v;
          found = true;
        }
      // Decided by the flag and not by an empty result, since a header may be present with an
      // empty value.
      if (!found) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
      return co_string(joined, value);
    } catch (...) {
      return E_FAIL;
    }
  }
  // Keeps equally named headers apart, where GetHeader joins them. With no match the iterator is
  // empty; that is not an error.
  HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** out) noexcept override {
    try {
      HeaderList some;
      for (const auto& h : list_)
        if (same_name(h.first, name)) some.push_back(h);
      return make<HeaderIterator>(std::move(some)).copy_to(out);
    } catch (...) {
      return E_FAIL;
    }
  }
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) noexcept override {
    if (!value) return E_POINTER;
    *value = FALSE;
    for (const auto& h : list_)
      if (same_name(h.first, name)) *value = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** out) noexcept override {
    try {
      return make<HeaderIterator>(list_).copy_to(out);
    } catch (...) {
      return E_FAIL;
    }
  }
  const HeaderList& list() const { return list_; }

 protected:
  HeaderList list_;
};

// Holds a request's headers, where setting a name replaces its earlier values.
class RequestHeaders final : public Headers<ICoreWebView2HttpRequestHeaders> {
 public:
  using Headers::Headers;
  HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) noexcept override {
    try {
      if (!name || !value) return E_INVALIDARG;
      // Removing first folds duplicates into one entry at the end of the list: from A=1, B=2, a=3,
      // setting A to 4 leaves B=2, A=4.
      RemoveHeader(name);
      list_.emplace_back(name, value);
      return S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }
  // Drops each entry of that name. Success is returned even when there was none.
  HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR name) noexcept override {
    std::erase_if(list_, [&](const auto& h) { return same_name(h.first, name); });
    return S_OK;
  }
};

// Offers appending rather than setting, so a name may occur repeatedly, as Set-Cookie does in HTTP
// responses.
class ResponseHeaders final : public Headers<ICoreWebView2HttpResponseHeaders> {
 public:
  using Headers::Headers;
  HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) noexcept override {
    try {
      if (!name || !value) return E_INVALIDARG;
      // Added without a look at existing entries; GetHeader joins the duplicates later, while
      // iterators show them one by one.
      list_.emplace_back(name, value);
      return S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }
};

// SHCreateMemStream copies the bytes, so the string needn't outlive the call. The reference it
// returns is adopted, not added to.
ComPtr<IStream> memory_stream(const std::string& bytes) {
  return ComPtr<IStream>::adopt(
      SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
}

// Holds an answer to a request, which can still be changed after creation. The content is kept as
// a stream, so whoever reads it moves the position for the next reader too.
class Response final : public Object<ICoreWebView2WebResourceResponse> {
 public:
  Response(IStream* content, int status, std::wstring reason, HeaderList headers)
      : content_(content), status_(status), reason_(std::move(reason)), headers_(make<ResponseHeaders>(std::move(headers))) {}
  HRESULT STDMETHODCALLTYPE get_Content(IStream** out) noexcept override { return content_.copy_to(out); }
  HRESULT STDMETHODCALLTYPE put_Content(IStream* content) noexcept override {
    content_ = content;
    return S_OK;
  }
  // Gives out the live collection: a header appended through it becomes part of this response.
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** out) noexcept override {
    return headers_.copy_to(out);
  }
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* out) noexcept override {
    if (!out) return E_POINTER;
    *out = status_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_StatusCode(int status) noexcept override {
    status_ = status;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* out) noexcept override { return co_string(reason_, out); }
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reason) noexcept override {
    try {
      // Null is stored as empty text, because assigning a null pointer to a wstring is undefined.
      reason_ = reason ? reason : L"";
      return S_OK;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }

 private:
  ComPtr<IStream> content_;
  int status_;
  std::wstring reason_;
  ComPtr<ResponseHeaders> headers_;
};

// A copy of the request that a handler may read and change. Changes stay in this object and don't
// reach the ResourceRequest it was built from.
class Request final : public Object<ICoreWebView2WebResourceRequest> {
 public:
  explicit Request(const ResourceRequest& r)
      : uri_(r.uri), method_(r.method), headers_(make<RequestHeaders>(r.headers)) {
    // A request without a body leaves the content null, which keeps it distinct from one with an
    // empty body, which gets a stream.
    if (r.body) content_ = memory_stream(*r.body);
  }
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) noexcept override { return co_string(uri_, out); }
  HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) noexcept override {
    // Refused up front, as a wstring can't be assigned from null.
    if (!uri) return E_INVALIDARG;
    uri_ = uri;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* out) noexcept override { return co_string(method_, out); }
  HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) noexcept override {
    if (!method) return E_INVALIDARG;
    method_ = method;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Content(IStream** out) noexcept override { return content_.copy_to(out); }
  HRESULT STDMETHODCALLTYPE put_Content(IStream* content) noexcept override {
    content_ = content;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** out) noexcept override {
    return headers_.copy_to(out);
  }

 private:
  std::wstring uri_, method_;
  ComPtr<IStream> content_;
  ComPtr<RequestHeaders> headers_;
};

// Carries one request to the handlers and their answer back. The response starts out null and
// stays so unless a handler sets one, which is how the caller sees that nobody answered.
class ResourceArgs final : public Object<ICoreWebView2WebResourceRequestedEventArgs2> {
 public:
  explicit ResourceArgs(const ResourceRequest& r) : request_(make<Request>(r)), context_(r.context), source_(r.source) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** out) noexcept override {
    return request_.copy_to(out);
  }
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** out) noexcept override {
    return response_.copy_to(out);
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) noexcept override {
    // A later call replaces an earlier response, and null takes it away again.
    response_ = response;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* out) noexcept override {
    if (!out) return E_POINTER;
    *out = context_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_RequestedSourceKind(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS* out) noexcept override {
    if (!out) return E_POINTER;
    *out = source_;
    return S_OK;
  }
  ComPtr<ICoreWebView2WebResourceResponse> response() const { return response_; }

 private:
  ComPtr<Request> request_;
  ComPtr<ICoreWebView2WebResourceResponse> response_;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_;
  COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS source_;
};

// Holds a message in both forms. The JSON is there for each message; the text counts only when
// is_string_ is set.
class MessageArgs final : public Object<ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  MessageArgs(std::wstring source, std::wstring json, bool is_string, std::wstring text)
      : source_(std::move(source)), json_(std::move(json)), is_string_(is_string), text_(std::move(text)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) noexcept override { return co_string(source_, out); }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* out) noexcept override { return co_string(json_, out); }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* out) noexcept override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The output was cleared just before, so after this refusal the caller holds null and may pass
    // it to CoTaskMemFree.
    if (!is_string_) return E_INVALIDARG;
    return co_string(text_, out);
  }

 private:
  std::wstring source_, json_;
  bool is_string_;
  std::wstring text_;
};

// Tells a newly loaded document from a move within the same one, such as a change of fragment.
class SourceChangedArgs final : public Object<ICoreWebView2SourceChangedEventArgs> {
 public:
  explicit SourceChangedArgs(bool fresh) : fresh_(fresh) {}
  HRESULT STDMETHODCALLTYPE get_IsNewDocument(BOOL* out) noexcept override {
    if (!out) return E_POINTER;
    *out = fresh_;
    return S_OK;
  }

 private:
  bool fresh_;
};

// The outcome of one navigation. The id lets a handler pair it with the starting event that
// carried the same id.
class NavigationCompletedArgs final : public Object<ICoreWebView2NavigationCompletedEventArgs> {
 public:
  NavigationCompletedArgs(bool ok, UINT64 id, COREWEBVIEW2_WEB_ERROR_STATUS status)
      : ok_(ok), id_(id), status_(status) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* out) noexcept override {
    if (!out) return E_POINTER;
    *out = ok_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* out) noexcept override {
    if (!out) return E_POINTER;
    *out = status_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* out) noexcept override {
    if (!out) return E_POINTER;
    *out = id_;
    return S_OK;
  }

 private:
  bool ok_;
  UINT64 id_;
  COREWEBVIEW2_WEB_ERROR_STATUS status_;
};

// Implements the second version of the interface, which adds reason and exit code. A handler
// declared for the first version reaches them through QueryInterface.
class ProcessFailedArgs final : public Object<ICoreWebView2ProcessFailedEventArgs2> {
 public:
  ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind, COREWEBVIEW2_PROCESS_FAILED_REASON reason, int exit_code)
      : kind_(kind), reason_(reason), exit_code_(exit_code) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* out) noexcept override {
    if (!out) return E_POINTER;
    *out = kind_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_PROCESS_FAILED_REASON* out) noexcept override {
    if (!out) return E_POINTER;
    *out = reason_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ExitCode(int* out) noexcept override {
    if (!out) return E_POINTER;
    *out = exit_code_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ProcessDescription(LPWSTR* out) noexcept override { return co_string(L"", out); }

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
  COREWEBVIEW2_PROCESS_FAILED_REASON reason_;
  int exit_code_;
};

// Carries a decision back as well as data out: a handler sets cancel through put_Cancel, and it
// starts as FALSE, so a navigation goes ahead if nobody objects.
class NavigationStartingArgs final : public Object<ICoreWebView2NavigationStartingEventArgs> {
 public:
  NavigationStartingArgs(std::wstring uri, UINT64 id) : uri_(std::move(uri)), id_(id) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) noexcept override { return co_string(uri_, out); }
  // A fixed answer, like the one below: the constructor is told nothing about what caused the
  // navigation.
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* out) noexcept override { return flag(out, FALSE); }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* out) noexcept override { return flag(out, FALSE); }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* out) noexcept override { return flag(out, cancel_); }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) noexcept override {
    cancel_ = cancel;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* out) noexcept override {
    if (!out) return E_POINTER;
    *out = id_;
    return S_OK;
  }
  bool cancelled() const noexcept { return cancel_; }

 private:
  static HRESULT flag(BOOL* out, BOOL v) noexcept {
    if (!out) return E_POINTER;
    *out = v;
    return S_OK;
  }
  std::wstring uri_;
  UINT64 id_;
  BOOL cancel_ = FALSE;
};

}  // namespace

// Splits text of "Name: value" lines into pairs, keeping order and duplicates. "Content-Type:
// text/plain\nX-Test: a b" gives two headers, the second with the value "a b".
HeaderList parse_header_text(const std::wstring& text) {
  HeaderList out;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find(L'\n', at);
    // The last line needs no newline. With end at the text's size, at becomes one more than that
    // and the loop ends.
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(at, end - at);
    // Lets lines end in CR LF as well as in LF alone.
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    // Splits at the first colon, so a value may hold more of them: "Time: 10:30" gives 10:30.
    // Lines without a colon, blank ones included, are skipped.
    if (const auto colon = line.find(L':'); colon != std::wstring::npos) {
      std::wstring value = line.substr(colon + 1);
      // Strips leading blanks only. For a value of nothing but blanks the search gives npos, and
      // erase then clears it whole.
      value.erase(0, value.find_first_not_of(L" \t"));
      out.emplace_back(line.substr(0, colon), value);
    }
    at = end + 1;
  }
  return out;
}

ComPtr<ICoreWebView2HttpRequestHeaders> make_request_headers(HeaderList headers) {
  return make<RequestHeaders>(std::move(headers));
}

ComPtr<ICoreWebView2WebResourceResponse> make_response(IStream* content, int status, std::wstring reason,
                                                       const std::wstring& header_text) {
  return make<Response>(content, status, std::move(reason), parse_header_text(header_text));
}

// Goes through the public interface alone and doesn't assume the response is of the class above.
// The pointer must not be null. A part that can't be read keeps its default, and the others are
// still filled in.
ResourceResponse read_response(ICoreWebView2WebResourceResponse* response) {
  ResourceResponse out;
  response->get_StatusCode(&out.status);
  LPWSTR reason = nullptr;
  if (SUCCEEDED(response->get_ReasonPhrase(&reason)) && reason) out.reason = reason;
  CoTaskMemFree(reason);
  ComPtr<ICoreWebView2HttpResponseHeaders> headers;
  ComPtr<ICoreWebView2HttpHeadersCollectionIterator> it;
  if (SUCCEEDED(response->get_Headers(headers.put())) && headers && SUCCEEDED(headers->GetIterator(it.put())) && it) {
    // Starts as FALSE, so the loop doesn't begin if the first query fails without writing.
    BOOL has = FALSE;
    for (it->get_HasCurrentHeader(&has); has; it->MoveNext(&has)) {
      LPWSTR n = nullptr, v = nullptr;
      // A null string becomes empty, since constructing a wstring from null is undefined.
      if (SUCCEEDED(it->GetCurrentHeader(&n, &v))) out.headers.emplace_back(n ? n : L"", v ? v : L"");
      CoTaskMemFree(n);
      CoTaskMemFree(v);
    }
  }
  ComPtr<IStream> content;
  if (SUCCEEDED(response->get_Content(content.put())) && content) {
    char buffer[4096];
    // Set by each Read: a body of 5000 bytes arrives as 4096, then 904, then 0, which ends the
    // loop. Reading starts at the stream's current position and doesn't rewind, so a second
    // read_response on the same stream finds no bytes left.
    ULONG got = 0;
    while (SUCCEEDED(content->Read(buffer, sizeof buffer, &got)) && got > 0) out.body.append(buffer, got);
  }
  return out;
}

ComPtr<ICoreWebView2WebResourceRequestedEventArgs2> make_resource_args(const ResourceRequest& request) {
  return make<ResourceArgs>(request);
}

// Meant for after the handlers have run. Null means that none of them set a response.
ComPtr<ICoreWebView2WebResourceResponse> response_of(ICoreWebView2WebResourceRequestedEventArgs2* args) {
  ComPtr<ICoreWebView2WebResourceResponse> r;
  args->get_Response(r.put());
  return r;
}

// The text matters only when is_string is true; otherwise TryGetWebMessageAsString refuses before
// looking at it.
ComPtr<ICoreWebView2WebMessageReceivedEventArgs> make_message_args(std::wstring source, std::wstring json,
                                                                   bool is_string, std::wstring text) {
  return make<MessageArgs>(std::move(source), std::move(json), is_string, std::move(text));
}

ComPtr<ICoreWebView2SourceChangedEventArgs> make_source_changed_args(bool new_document) {
  return make<SourceChangedArgs>(new_document);
}

ComPtr<ICoreWebView2NavigationCompletedEventArgs> make_navigation_completed_args(bool success, UINT64 id,
                                                                                COREWEBVIEW2_WEB_ERROR_STATUS status) {
  return make<NavigationCompletedArgs>(success, id, status);
}

ComPtr<ICoreWebView2ProcessFailedEventArgs2> make_process_failed_args(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                                                                      COREWEBVIEW2_PROCESS_FAILED_REASON reason,
                                                                      int exit_code) {
  return make<ProcessFailedArgs>(kind, reason, exit_code);
}

ComPtr<ICoreWebView2NavigationStartingEventArgs> make_navigation_starting_args(std::wstring uri, UINT64 id) {
  return make<NavigationStartingArgs>(std::move(uri), id);
}

bool navigation_cancelled(ICoreWebView2NavigationStartingEventArgs* args) {
  // Starts as FALSE, so the navigation isn't cancelled if the getter fails without writing.
  BOOL cancel = FALSE;
  args->get_Cancel(&cancel);
  return cancel;
}

}  // namespace qovra::wv2
