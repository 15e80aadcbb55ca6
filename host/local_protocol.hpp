#pragma once
// The local application protocol: the custom scheme `host`, whose root
// `host://localhost` is the origin of the application's own packaged pages.
// This is the platform-free part; the platform layer registers the handler
// with its web view and carries requests and responses.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <boost/url/url_view.hpp>

#include "base/error.hpp"
#include "src/config/app_config.hpp"

namespace qovra {

using Bytes = std::vector<std::uint8_t>;

struct Header {
  std::string name;
  std::string value;
};

struct SchemeRequest {
  std::string method;
  std::string url;              // already in the scheme's own form, host://localhost/...
  std::vector<Header> headers;  // in the order the web view lists them
  Bytes body;                   // empty when there is none
};

struct SchemeResponse {
  int status = 200;
  std::vector<Header> headers;
  Bytes body;
};

// One custom URL scheme the host serves for the page. `respond` may be called
// on the UI thread only; a failure makes the page's request fail.
struct SchemeHandler {
  std::string scheme;  // lower case
  std::function<Result<SchemeResponse>(const SchemeRequest&)> respond;
};

// One packaged file, keyed by its relative path without leading "/".
struct Asset {
  std::string_view key;
  std::string_view bytes;
};
using AssetTable = std::span<const Asset>;

inline constexpr std::string_view kLocalScheme = "host";
// The program carries no web content of its own: every document comes from
// the remote service.
inline constexpr std::array<Asset, 0> kAppAssets{};
// Transport values of every custom-scheme answer.
inline constexpr std::string_view kSchemeReasonPhrase = "OK";
inline constexpr std::size_t kRequestBodyReadSize = 1024;

// The scheme that carries custom schemes for the page: "https", or "http"
// with the plain-HTTP local scheme switch.
std::string_view transport_scheme(const SecuritySettings& security);

// The `host` handler of one window over `assets`, answering with
// `window_origin` (see window_origin()) as the allowed origin. Each request
// that misses its key writes one diagnostic line to `diagnostics`; the stream
// and `assets` must outlive the handler.
SchemeHandler make_local_app_handler(std::string window_origin, std::ostream& diagnostics = std::cerr,
                                     AssetTable assets = kAppAssets);

// The asset key a request address names: the path of a host://localhost
// address, without query, fragment and one trailing "/", percent-decoded
// (invalid UTF-8 becomes U+FFFD) and without its leading "/"; "index.html"
// for the root and for addresses outside host://localhost.
std::string asset_key(std::string_view url);

// "null" for data: addresses; scheme://host[:port] for http and https (the
// port only when the address carries one); otherwise
// "<transport>://<scheme>.localhost".
std::string window_origin(boost::urls::url_view address, std::string_view transport);

// The transport form the web view intercepts: an address is caught when it
// begins with "<transport>://<scheme>." (so https://host.localhost/...).
bool is_transport_address(std::string_view address, std::string_view transport, std::string_view scheme);
// Replaces every "<transport>://<scheme>." with "<scheme>://"; an address
// already in the scheme's form (host://localhost/...) comes back unchanged.
std::string to_scheme_address(std::string_view address, std::string_view transport, std::string_view scheme);
// The reverse for an address in the scheme's form: a leading "<scheme>://"
// becomes "<transport>://<scheme>."; other addresses come back unchanged.
std::string to_transport_address(std::string_view address, std::string_view transport,
                                 std::string_view scheme);

// The first handler whose transport form `address` is in, or null: such a
// request is left to the web view.
const SchemeHandler* find_transport_handler(const std::vector<SchemeHandler>& handlers, std::string_view address,
                                            std::string_view transport);

// Serving one request, the same in both layers. Each layer reads the
// engine's request into a SchemeRequest, calls serve_scheme_request(), and
// answers with the response or fails the page's request with the failure,
// as far as its engine lets it.

// A read of at most `size` bytes into `into`: how many it gave (none at
// the end), or why it failed.
using BodyRead = std::function<Result<std::size_t>(std::uint8_t* into, std::size_t size)>;
// A request's body, read in kRequestBodyReadSize pieces until a read gives
// nothing. A failed read fails the body: a request is never handed to its
// handler cut short.
Result<Bytes> read_request_body(const BodyRead& read);

// The handler's answer to `request`, or why there is none: the request
// could not be read whole, or the handler failed or threw.
Result<SchemeResponse> serve_scheme_request(const SchemeHandler& handler, Result<SchemeRequest> request);

// The response's content type: its last Content-Type header (in any case)
// that may be sent, which is what an engine reading the header lines takes.
// An engine that takes the type apart from the headers is given it there
// too.
std::optional<std::string> response_content_type(const SchemeResponse& response);

// True for a header value an answer may carry: printable ASCII and tab.
bool sendable_header_value(std::string_view value);
// The header text of an answer: one "name: value\n" line per header, in
// order, leaving out headers whose value is not sendable.
std::string response_header_text(const std::vector<Header>& headers);

}  // namespace qovra
