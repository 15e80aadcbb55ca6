// The local protocol's requests and answers as the runtime carries them.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <atomic>
#include <cstring>
#include <utility>
#include <vector>

#include "host/win32/com/co_task.hpp"
#include "host/win32/com/object.hpp"
#include "host/win32/local_protocol.hpp"

namespace qovra::win32::webview {
namespace {

// A request as the runtime documents it: headers in order through an
// iterator, the body as a stream (or none). The one stand-in here: there is
// no runtime to make a real one.
class RecordedRequest final : public ICoreWebView2WebResourceRequest,
                              public ICoreWebView2HttpRequestHeaders,
                              public ICoreWebView2HttpHeadersCollectionIterator {
 public:
  RecordedRequest(std::wstring method, std::wstring uri, std::vector<std::pair<std::wstring, std::wstring>> headers,
                  ComPtr<IStream> body)
      : method_(std::move(method)), uri_(std::move(uri)), headers_(std::move(headers)), body_(std::move(body)) {}

  // Answers for the request only; the header collection and its iterator are reached through
  // get_Headers and GetIterator. Three bases each bring an IUnknown, so the cast picks the same
  // one for both identifiers and keeps the object's COM identity stable. A refusal clears the out
  // pointer first.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) noexcept override {
    if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(ICoreWebView2WebResourceRequest)))
      *out = static_cast<ICoreWebView2WebResourceRequest*>(this);
    else
      return *out = nullptr, E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() noexcept override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() noexcept override {
    // The count is kept in a local because no member may be touched once the object has deleted
    // itself.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) noexcept override { return *uri = co_task_copy(uri_), S_OK; }
  HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR) noexcept override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) noexcept override {
    return *method = co_task_copy(method_), S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR) noexcept override { return E_NOTIMPL; }
  // A request without a body succeeds with a null stream, so the reader has to check the pointer
  // as well as the result. Otherwise the caller gets a reference of its own.
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) noexcept override {
    *content = body_.Get();
    if (*content != nullptr) (*content)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Content(IStream*) noexcept override { return E_NOTIMPL; }
  // The collection is this same object, so its reference goes on the shared count and the request
  // lives until both pointers are released.
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) noexcept override {
    *headers = this;
    AddRef();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR, LPWSTR*) noexcept override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR, ICoreWebView2HttpHeadersCollectionIterator**) noexcept override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR, BOOL*) noexcept override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR, LPCWSTR) noexcept override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR) noexcept override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iterator) noexcept override {
    // The position belongs to the object, not to an iterator: asking again rewinds to the first
    // header, also for a caller still holding an earlier iterator.
    next_ = 0;
    *iterator = this;
    AddRef();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) noexcept override {
    // Past the last header, or with none at all, there is nothing to index, so the call fails and
    // leaves both out pointers alone.
    if (next_ >= headers_.size()) return E_INVALIDARG;
    *name = co_task_copy(headers_[next_].first);
    *value = co_task_copy(headers_[next_].second);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has) noexcept override {
    return *has = next_ < headers_.size(), S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has) noexcept override {
    // The position stops at the size. With three headers it goes 0, 1, 2, 3 and reports true,
    // true, false; further calls stay at 3 and report false.
    if (next_ < headers_.size()) ++next_;
    return *has = next_ < headers_.size(), S_OK;
  }

 private:
  // Private, so the object can only end through Release; one on the stack or a direct delete from
  // outside does not compile.
  ~RecordedRequest() = default;

  // Starts at one, the creator's reference. A new object must therefore be attached to its ComPtr;
  // assigning it would add a second reference that nobody releases.
  std::atomic<ULONG> references_{1};
  std::wstring method_, uri_;
  std::vector<std::pair<std::wstring, std::wstring>> headers_;
  std::size_t next_ = 0;
  ComPtr<IStream> body_;
};

ComPtr<ICoreWebView2WebResourceRequest> request(std::wstring method, std::wstring uri,
                                                std::vector<std::pair<std::wstring, std::wstring>> headers,
                                                const std::string& body) {
  ComPtr<IStream> stream;
  // An empty body leaves the stream null, which get_Content passes on as no content.
  // SHCreateMemStream copies the bytes, so the string need not outlive this call, and returns a
  // reference that Attach takes over.
  if (!body.empty()) stream.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()), static_cast<UINT>(body.size())));
  ComPtr<ICoreWebView2WebResourceRequest> out;
  out.Attach(new RecordedRequest(std::move(method), std::move(uri), std::move(headers), stream));
  return out;
}

// Collects pieces of up to 100 bytes until a read gives none. A failing read ends the loop too and
// returns what came before it, so the caller must compare the whole text.
std::string read_all(IStream* stream) {
  std::string out;
  char piece[100];
  ULONG read = 0;
  while (SUCCEEDED(stream->Read(piece, sizeof piece, &read)) && read > 0) out.append(piece, read);
  return out;
}

TEST(ResourceRequest, BecomesTheSchemesRequestWithHeadersInOrderAndTheWholeBody) {
  // The body is long enough to need several reads with a modest buffer. The marks at 0, 1024 and
  // 2499 show a shifted, repeated or swapped piece that plain x characters would hide.
  std::string body(2500, 'x');
  body[0] = 'a';
  body[1024] = 'b';
  body.back() = 'z';
  auto posted = request(L"POST", L"https://host.localhost/a%20b/?q=1",
                        {{L"Content-Type", L"text/plain"}, {L"Accept", L"*/*"}, {L"X-\u00dc", L"\u00fc"}}, body);
  auto converted = read_request(posted.Get(), "https", "host");
  ASSERT_TRUE(converted) << converted.error().describe();
  EXPECT_EQ(converted->method, "POST");
  EXPECT_EQ(converted->url, "host://localhost/a%20b/?q=1");
  ASSERT_EQ(converted->headers.size(), 3u);
  EXPECT_EQ(converted->headers[0].name, "Content-Type");
  EXPECT_EQ(converted->headers[0].value, "text/plain");
  EXPECT_EQ(converted->headers[1].name, "Accept");
  // Names are converted to UTF-8 as well as values: U+00DC becomes the bytes C3 9C.
  EXPECT_EQ(converted->headers[2].name, "X-\xC3\x9C");
  EXPECT_EQ(converted->headers[2].value, "\xC3\xBC");
  EXPECT_EQ(std::string(converted->body.begin(), converted->body.end()), body);
}

TEST(ResourceRequest, WithoutBodyOrHeadersIsEmpty) {
  // The empty string makes the helper pass no stream at all, so this covers the null content and
  // not a stream of length zero.
  auto plain = request(L"GET", L"https://host.example/x", {}, "");
  auto converted = read_request(plain.Get(), "https", "host");
  ASSERT_TRUE(converted);
  EXPECT_EQ(converted->url, "host://example/x");
  EXPECT_TRUE(converted->headers.empty());
  EXPECT_TRUE(converted->body.empty());
}

// A body that gives its first piece and then fails, as a stream over a
// connection that broke.
class BrokenStream final : public ComObject<IStream> {
 public:
  HRESULT STDMETHODCALLTYPE Read(void* into, ULONG size, ULONG* read) noexcept override {
    // The first read fills the whole buffer, which tells the reader that more may follow. The
    // second reports zero bytes together with E_FAIL, so a reader looking only at the count would
    // take it for the normal end.
    if (reads_++ > 0) return *read = 0, E_FAIL;
    std::memset(into, 'x', size);
    return *read = size, S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) noexcept override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) noexcept override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) noexcept override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) noexcept override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) noexcept override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Revert() noexcept override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) noexcept override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) noexcept override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) noexcept override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) noexcept override { return E_NOTIMPL; }

 private:
  int reads_ = 0;
};

TEST(ResourceRequest, ABodyThatBreaksHalfWayFailsTheRequestRatherThanCutItShort) {
  ComPtr<IStream> broken;
  broken.Attach(new BrokenStream);
  ComPtr<ICoreWebView2WebResourceRequest> posted;
  posted.Attach(new RecordedRequest(L"POST", L"https://host.localhost/upload", {}, broken));
  auto converted = read_request(posted.Get(), "https", "host");
  // The bytes from the first read must not come through as a shorter but valid upload; the
  // conversion as a whole has to fail.
  ASSERT_FALSE(converted);
  EXPECT_NE(converted.error().describe().find("the request's body cannot be read"), std::string::npos)
      << converted.error().describe();
}

TEST(ResourceResponse, CarriesStatusOkPhraseSendableHeadersAndTheBodyInAStream) {
  SchemeResponse response;
  response.status = 404;
  response.headers = {{"Access-Control-Allow-Origin", "https://chat.qovra.ai"},
                      {"X-Bad", "line\nbreak"},
                      {"Content-Type", "text/html"}};
  const std::string body = "<p>\xC3\xBC</p>";
  response.body.assign(body.begin(), body.end());
  const ResponseParts parts = response_parts(response);
  EXPECT_EQ(parts.status, 404);
  // The phrase does not follow the status: even a 404 goes out with OK.
  EXPECT_EQ(parts.reason, L"OK");
  // Each header ends in a line feed, so a value containing one would run on into a line of its
  // own. X-Bad is therefore left out, while the headers around it keep their order.
  EXPECT_EQ(parts.headers, L"Access-Control-Allow-Origin: https://chat.qovra.ai\nContent-Type: text/html\n");
  // Has to stop the test on null, since read_all uses the stream without a check.
  ASSERT_NE(parts.body.Get(), nullptr);
  EXPECT_EQ(read_all(parts.body.Get()), body);
}

TEST(ResourceResponse, AnEmptyBodyIsNoStreamAndAFailureIsAnErrorStatus) {
  SchemeResponse empty;
  // A response left at its defaults has no body, and that becomes a null pointer, not an empty
  // stream.
  EXPECT_EQ(response_parts(empty).body.Get(), nullptr);
  EXPECT_EQ(response_parts(empty).headers, L"");
  const ResponseParts failed = failure_parts();
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(failed.body.Get(), nullptr);
  EXPECT_EQ(failed.headers, L"");
}

TEST(ResourceHandlers, OnlyAddressesInTheTransportFormOfAHandlerAreServed) {
  const std::vector<SchemeHandler> handlers{make_local_app_handler("https://chat.qovra.ai")};
  EXPECT_NE(find_transport_handler(handlers, "https://host.localhost/", "https"), nullptr);
  EXPECT_NE(find_transport_handler(handlers, "https://host.example/x", "https"), nullptr);
  EXPECT_EQ(find_transport_handler(handlers, "http://host.localhost/", "https"), nullptr);
  // Shares the letters of host but not the whole first label, so comparing without the dot after
  // it would wrongly match.
  EXPECT_EQ(find_transport_handler(handlers, "https://hostile.example/", "https"), nullptr);
  // The address refused under https above is served once http is the transport scheme, so the
  // match depends on the scheme passed in and not on a fixed one.
  EXPECT_NE(find_transport_handler(handlers, "http://host.localhost/", "http"), nullptr);
}

}  // namespace
}  // namespace qovra::win32::webview
