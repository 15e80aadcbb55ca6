#pragma once
// The local protocol over the runtime's resource interception: requests in
// the transport form (https://host.…) become SchemeRequests for their
// handler, and its answer becomes the runtime's response.

#include <string>
#include <vector>

#include "base/error.hpp"
#include "host/local_protocol.hpp"
#include "host/win32/com/com_ptr.hpp"
#include "host/win32/sdk/webview2.hpp"

namespace qovra::win32::webview {

// The request as the handler sees it: method, the address in the scheme's
// own form, headers in the runtime's order, the body read in 1024-byte
// pieces until a read returns nothing.
Result<SchemeRequest> read_request(ICoreWebView2WebResourceRequest* request, std::string_view transport,
                                   std::string_view scheme);

// What CreateWebResourceResponse takes.
struct ResponseParts {
  ComPtr<IStream> body;  // null: no body
  int status = 200;
  std::wstring reason;
  std::wstring headers;  // "name: value\n" lines
};
ResponseParts response_parts(const SchemeResponse& response);
// The runtime cannot fail a request with a network error; a failed request
// gets this status with no body and no headers. Without an allowed origin a
// page of another origin still sees its fetch fail as a network error.
ResponseParts failure_parts();
inline constexpr int kFailureStatus = 500;

// Adds the filter for each handler, with the request source kinds where the
// runtime has them (so no request to the local origin leaves for the network
// from a frame the old filter does not see), else the old filter.
Result<void> add_filters(ICoreWebView2* web_view, const std::vector<SchemeHandler>& handlers,
                         std::string_view transport);

// Serves one intercepted request: leaves requests of no handler to the
// runtime, calls the handler on this (the UI) thread, and answers.
HRESULT serve(ICoreWebView2Environment* environment, ICoreWebView2WebResourceRequestedEventArgs* args,
              const std::vector<SchemeHandler>& handlers, std::string_view transport);

}  // namespace qovra::win32::webview
