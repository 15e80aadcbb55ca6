/*
 * Carries requests for a custom scheme from WebKit to a SchemeHandler and back. Registration gives
 * WebKit a heap copy of the handler, which comes back as the user data of each request. A request
 * is first turned into a SchemeRequest, its body read before the handler is served, and the
 * outcome then finishes it with either a response or an error.
 */
#include "host/gtk/local_protocol.hpp"

#include <libsoup/soup.h>

#include "host/gtk/gobject_ptr.hpp"

namespace qovra::gtk {

namespace {

Result<Bytes> read_body(WebKitURISchemeRequest* request) {
  GObjectPtr<GInputStream> stream(webkit_uri_scheme_request_get_http_body(request));
  // A request without a body stream has an empty body; that is not an error.
  if (!stream) return Bytes{};
  return read_request_body([&](std::uint8_t* into, std::size_t size) -> Result<std::size_t> {
    GError* error = nullptr;
    // This read blocks the calling thread. It returns 0 at the end of the stream, passed on as a
    // size of 0, and -1 on failure.
    gssize read = g_input_stream_read(stream.get(), into, size, nullptr, &error);
    if (read >= 0) return static_cast<std::size_t>(read);
    // The message is copied before the error that owns it is freed.
    std::string why = error != nullptr ? error->message : "the stream failed";
    g_clear_error(&error);
    return fail(why);
  });
}

Result<SchemeRequest> to_request(WebKitURISchemeRequest* request) {
  SchemeRequest out;
  const gchar* method = webkit_uri_scheme_request_get_http_method(request);
  out.method = method != nullptr ? method : "GET";
  out.url = webkit_uri_scheme_request_get_uri(request);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) out.headers.push_back({name, value});
  }
  auto body = read_body(request);
  // A body that cannot be read fails the whole conversion, so no request goes on with part of its
  // body.
  if (!body) return Unexpected(std::move(body).error());
  out.body = std::move(*body);
  return out;
}

void answer(WebKitURISchemeRequest* request, const SchemeResponse& response) {
  // g_bytes_new copies the body, so the stream stays valid after `response` is gone, however late
  // WebKit reads it.
  GBytes* bytes = g_bytes_new(response.body.data(), response.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* out = webkit_uri_scheme_response_new(stream, static_cast<gint64>(response.body.size()));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(out, static_cast<guint>(response.status),
                                        std::string(kSchemeReasonPhrase).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& header : response.headers) {
    // A header whose value is refused is left out alone; the rest of the response still goes.
    if (!sendable_header_value(header.value)) continue;
    soup_message_headers_append(headers, header.name.c_str(), header.value.c_str());
  }
  if (auto type = response_content_type(response)) webkit_uri_scheme_response_set_content_type(out, type->c_str());
  webkit_uri_scheme_response_set_http_headers(out, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, out);
  g_object_unref(out);
}

void fail_request(WebKitURISchemeRequest* request, const char* why) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, why);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) noexcept {
  const auto& handler = *static_cast<const SchemeHandler*>(data);
  try {
    // A failed conversion is handed on as it is, inside the Result.
    auto response = serve_scheme_request(handler, to_request(request));
    if (response)
      answer(request, *response);
    else
      fail_request(request, response.error().describe().c_str());
  } catch (...) {
    // An exception must not leave this noexcept callback, which would end the program; it fails
    // the one request instead.
    fail_request(request, "the request could not be served");
  }
}

}  // namespace

void register_uri_scheme(WebKitWebContext* context, const SchemeHandler& handler) {
  // The context keeps a copy of the handler for its own lifetime.
  auto* copy = new SchemeHandler(handler);
  // The last argument deletes the copy when WebKit lets go of the registration.
  webkit_web_context_register_uri_scheme(
      context, copy->scheme.c_str(), on_request, copy, [](gpointer data) { delete static_cast<SchemeHandler*>(data); });
}

}  // namespace qovra::gtk
