/*
 * Carries intercepted web requests to the scheme handlers and their answers back to WebView2.
 * add_filters must have registered a handler's pattern before the runtime raises events for it.
 * For each event, serve picks the handler by address, read_request turns the COM request into a
 * SchemeRequest, and response_parts or failure_parts prepares what answer hands to the runtime.
 * Failures travel as Result values up to serve, which turns them into a response.
 */
#include "host/win32/local_protocol.hpp"

#include <shlwapi.h>

#include <climits>

#include "host/win32/com/co_task.hpp"
#include "host/win32/com/hresult.hpp"
#include "host/win32/com/utf16.hpp"

namespace qovra::win32::webview {

namespace {

// A request without a content stream gives empty bytes, not an error. Otherwise read_request_body
// drives the loop and the lambda only adapts IStream::Read to it, where a count of zero marks the
// end.
Result<Bytes> read_body(ICoreWebView2WebResourceRequest* request) {
  ComPtr<IStream> content;
  if (const HRESULT got = request->get_Content(&content); FAILED(got))
    return fail_hresult("the request's body cannot be read", got);
  if (!content) return Bytes{};
  return read_request_body([&](std::uint8_t* into, std::size_t size) -> Result<std::size_t> {
    ULONG read = 0;
    if (const HRESULT result = content->Read(into, static_cast<ULONG>(size), &read); FAILED(result))
      return fail_hresult("the stream failed", result);
    return static_cast<std::size_t>(read);
  });
}

Result<std::vector<Header>> read_headers(ICoreWebView2WebResourceRequest* request) {
  std::vector<Header> headers;
  ComPtr<ICoreWebView2HttpRequestHeaders> all;
  ComPtr<ICoreWebView2HttpHeadersCollectionIterator> iterator;
  // The calls can succeed and still leave no headers object; E_POINTER then stands in, because
  // `got` would hold a success code.
  if (HRESULT got = request->get_Headers(&all); FAILED(got) || !all || FAILED(got = all->GetIterator(&iterator)))
    return fail_hresult("the request's headers cannot be read", FAILED(got) ? got : E_POINTER);
  for (BOOL has = FALSE; SUCCEEDED(iterator->get_HasCurrentHeader(&has)) && has;) {
    // A fresh pair for each header, as the iterator hands out newly allocated strings every time.
    CoTaskString name, value;
    if (const HRESULT got = iterator->GetCurrentHeader(out_string(name), out_string(value)); FAILED(got))
      return fail_hresult("the request's headers cannot be read", got);
    headers.push_back({utf16_to_utf8(view(name)), utf16_to_utf8(view(value))});
    BOOL more = FALSE;
    if (FAILED(iterator->MoveNext(&more)) || !more) break;
  }
  return headers;
}

ComPtr<IStream> body_stream(const Bytes& body) {
  ComPtr<IStream> stream;
  // A body the memory stream cannot take whole goes without a body.
  if (body.empty() || body.size() > UINT_MAX) return stream;
  // Attach takes over the reference the new stream is returned with; a plain assignment would add
  // a second one and leak the stream. The stream holds its own copy of the bytes, so `body` need
  // not outlive it.
  stream.Attach(SHCreateMemStream(body.data(), static_cast<UINT>(body.size())));
  return stream;
}

HRESULT answer(ICoreWebView2Environment* environment, ICoreWebView2WebResourceRequestedEventArgs* args,
               const ResponseParts& parts) {
  ComPtr<ICoreWebView2WebResourceResponse> response;
  HRESULT result = environment->CreateWebResourceResponse(parts.body.Get(), parts.status, parts.reason.c_str(),
                                                           parts.headers.c_str(), &response);
  if (SUCCEEDED(result)) result = args->put_Response(response.Get());
  return result;
}

}  // namespace

// Reads method, address, headers and body in that order and returns the first failure, so a
// handler never sees a half-read request. A null method string counts as GET.
Result<SchemeRequest> read_request(ICoreWebView2WebResourceRequest* request, std::string_view transport,
                                   std::string_view scheme) {
  SchemeRequest out;
  CoTaskString method, uri;
  if (const HRESULT got = request->get_Method(out_string(method)); FAILED(got))
    return fail_hresult("the request's method cannot be read", got);
  if (const HRESULT got = request->get_Uri(out_string(uri)); FAILED(got))
    return fail_hresult("the request's address cannot be read", got);
  out.method = method ? utf16_to_utf8(view(method)) : "GET";
  out.url = to_scheme_address(utf16_to_utf8(view(uri)), transport, scheme);
  auto headers = read_headers(request);
  if (!headers) return Unexpected(std::move(headers).error());
  out.headers = std::move(*headers);
  auto body = read_body(request);
  if (!body) return Unexpected(std::move(body).error());
  out.body = std::move(*body);
  return out;
}

ResponseParts response_parts(const SchemeResponse& response) {
  return {body_stream(response.body), response.status, utf8_to_utf16(kSchemeReasonPhrase),
          utf8_to_utf16(response_header_text(response.headers))};
}

ResponseParts failure_parts() { return {nullptr, kFailureStatus, L"Internal Server Error", L""}; }

Result<void> add_filters(ICoreWebView2* web_view, const std::vector<SchemeHandler>& handlers,
                         std::string_view transport) {
  ComPtr<ICoreWebView2_22> web_view22;
  const bool source_kinds = SUCCEEDED(ComPtr<ICoreWebView2>(web_view).As(&web_view22));
  for (const SchemeHandler& handler : handlers) {
    const std::wstring pattern = utf8_to_utf16(std::string(transport) + "://" + handler.scheme + ".*");
    const HRESULT added =
        source_kinds ? web_view22->AddWebResourceRequestedFilterWithRequestSourceKinds(
                           pattern.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
                           COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL)
                     : web_view->AddWebResourceRequestedFilter(pattern.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    if (FAILED(added)) return fail_hresult("the local protocol cannot be served for " + handler.scheme, added);
  }
  return {};
}

HRESULT serve(ICoreWebView2Environment* environment, ICoreWebView2WebResourceRequestedEventArgs* args,
              const std::vector<SchemeHandler>& handlers, std::string_view transport) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  CoTaskString uri;
  if (FAILED(args->get_Request(&request)) || !request || FAILED(request->get_Uri(out_string(uri))))
    return answer(environment, args, failure_parts());
  const SchemeHandler* handler = find_transport_handler(handlers, utf16_to_utf8(view(uri)), transport);
  // Returning success without setting a response lets the request go on as if it had not been
  // intercepted.
  if (handler == nullptr) return S_OK;  // not ours: the runtime's own request
  // An exception must not cross the COM callback into the runtime, so one thrown while reading,
  // handling or converting becomes the failure response.
  try {
    // The read result is passed on unopened: a request that could not be read reaches
    // serve_scheme_request as an error, not as a request.
    auto response = serve_scheme_request(*handler, read_request(request.Get(), transport, handler->scheme));
    return answer(environment, args, response ? response_parts(*response) : failure_parts());
  } catch (...) {
    return answer(environment, args, failure_parts());
  }
}

}  // namespace qovra::win32::webview
