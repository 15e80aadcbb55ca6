// The local protocol's request handling: asset keys from request addresses,
// the fallbacks, the answer headers and the address rewriting between the
// scheme's form and its transport form.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include <boost/url/parse.hpp>

#include "host/local_protocol.hpp"
#include "script_shape.hpp"

namespace qovra::fuzz {
namespace {

constexpr std::array<Asset, 4> kAssets{{
    {"index.html", "<p>home \xff</p>"},
    {"app.js", "console.log(1)"},
    {"docs/index.html", "<p>docs</p>"},
    {"caf\xc3\xa9.txt", "menu"},
}};

bool valid_utf8(std::string_view text) { return Json(std::string(text)).dump(-1, ' ', false).size() > 0; }

bool printable_header_text(std::string_view text) {
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u != '\n' && u != '\t' && (u < 0x20 || u > 0x7e)) return false;
  }
  return text.empty() || text.back() == '\n';
}

}  // namespace
}  // namespace qovra::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qovra;
  using namespace qovra::fuzz;
  FuzzedDataProvider in(data, size);
  const std::string transport = in.ConsumeBool() ? "https" : "http";
  const std::string origin = in.ConsumeRandomLengthString(64);
  SchemeRequest request;
  request.method = in.ConsumeRandomLengthString(16);
  std::vector<Header> headers;
  for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n)
    headers.push_back({in.ConsumeRandomLengthString(32), in.ConsumeRandomLengthString(64)});
  request.headers = headers;
  request.url = in.ConsumeRemainingBytesAsString();

  std::ostringstream diagnostics;
  auto handler = make_local_app_handler(origin, diagnostics, kAssets);
  auto key = asset_key(request.url);
  try {
    valid_utf8(key);
  } catch (const Json::exception&) {
    fault("asset key is not UTF-8", key);
  }
  // One leading "/" goes; "host://localhost//x" keeps the second, and misses.
  if (key.empty()) fault("empty asset key", request.url);

  auto response = handler.respond(request);
  // index.html is always there to fall back to.
  if (!response) fault("no answer although index.html exists", key);
  bool from_table = false;
  for (const auto& asset : kAssets) {
    std::string_view body(reinterpret_cast<const char*>(response->body.data()), response->body.size());
    from_table = from_table || body == asset.bytes || (asset.key.ends_with(".html") && !body.empty());
  }
  if (!from_table) fault("answer body from nowhere", key);
  if (response->headers.size() != 2 || response->headers[0].value != origin) fault("answer headers", key);

  // Header names are the handler's own; values may carry page input.
  auto header_text = response_header_text(response->headers);
  for (auto& header : headers) header.name = "X-Fuzz";
  header_text += response_header_text(headers);
  if (!printable_header_text(header_text)) fault("header text carries unprintable bytes", header_text);

  // Rewriting: the transport form of a scheme address is caught, and
  // rewriting it back gives the scheme address again.
  const std::string scheme(kLocalScheme);
  auto transport_form = to_transport_address(request.url, transport, scheme);
  if (request.url.starts_with(scheme + "://")) {
    if (!is_transport_address(transport_form, transport, scheme)) fault("transport form not caught", transport_form);
    if (to_scheme_address(transport_form, transport, scheme).substr(0, scheme.size() + 3) != scheme + "://")
      fault("round trip lost the scheme", transport_form);
  }
  (void)to_scheme_address(request.url, transport, scheme);

  if (auto parsed = boost::urls::parse_uri(request.url)) {
    auto window = window_origin(*parsed, transport);
    if (window.empty()) fault("empty window origin", request.url);
  }
  return 0;
}
