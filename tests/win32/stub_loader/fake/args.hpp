#pragma once
// The objects the runtime hands to event handlers, and the response the
// environment builds for the program.

#include <string>

#include "com.hpp"
#include "runtime.hpp"

namespace qovra::wv2 {

ComPtr<ICoreWebView2HttpRequestHeaders> make_request_headers(HeaderList headers);
ComPtr<ICoreWebView2WebResourceResponse> make_response(IStream* content, int status, std::wstring reason,
                                                       const std::wstring& header_text);
// Reads back what the program put into a response; the stream is read to its end.
ResourceResponse read_response(ICoreWebView2WebResourceResponse* response);
// Parses the runtime's header text: "Name: value" lines delimited by newlines.
HeaderList parse_header_text(const std::wstring& text);

ComPtr<ICoreWebView2WebResourceRequestedEventArgs2> make_resource_args(const ResourceRequest& request);
ComPtr<ICoreWebView2WebResourceResponse> response_of(ICoreWebView2WebResourceRequestedEventArgs2* args);

ComPtr<ICoreWebView2WebMessageReceivedEventArgs> make_message_args(std::wstring source, std::wstring json,
                                                                   bool is_string, std::wstring text);
ComPtr<ICoreWebView2SourceChangedEventArgs> make_source_changed_args(bool new_document);
ComPtr<ICoreWebView2NavigationCompletedEventArgs> make_navigation_completed_args(bool success, UINT64 id,
                                                                                COREWEBVIEW2_WEB_ERROR_STATUS status);
ComPtr<ICoreWebView2ProcessFailedEventArgs2> make_process_failed_args(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                                                                      COREWEBVIEW2_PROCESS_FAILED_REASON reason,
                                                                      int exit_code);
ComPtr<ICoreWebView2NavigationStartingEventArgs> make_navigation_starting_args(std::wstring uri, UINT64 id);
bool navigation_cancelled(ICoreWebView2NavigationStartingEventArgs* args);

}  // namespace qovra::wv2
