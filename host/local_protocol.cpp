/*
 * Answers requests for the app's own pages from a table of assets, and translates addresses
 * between a custom scheme and the http or https form that carries it. A request goes through
 * serve_scheme_request to the handler's respond function, which turns the URL into a key, looks
 * that up with fallbacks and builds the body and headers. The header functions then turn a
 * response into header lines and a content type, both by the same test of which values can be
 * sent. No function here keeps state between calls; a local handler holds just its origin, its
 * assets and a pointer to the diagnostics stream.
 */
#include "host/local_protocol.hpp"

#include <algorithm>

#include <boost/url/grammar/ci_string.hpp>

namespace qovra {
namespace {

// The extension includes its dot, so a key that merely ends in the letters "html" does not match.
struct ContentType {
  std::string_view extension;
  std::string_view mime;
};

// No extension here is the ending of another (".mjs" does not end in ".js"), so the order of the
// entries does not matter.
constexpr ContentType kContentTypes[] = {
    {".html", "text/html"},        {".js", "text/javascript"},    {".mjs", "text/javascript"},
    {".css", "text/css"},          {".json", "application/json"}, {".svg", "image/svg+xml"},
    {".png", "image/png"},         {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},         {".webp", "image/webp"},       {".ico", "image/x-icon"},
    {".wasm", "application/wasm"}, {".woff2", "font/woff2"},      {".txt", "text/plain"},
};

// Compares case-sensitively: "logo.png" is image/png, while "logo.PNG" falls through to the
// generic binary type.
std::string_view content_type(std::string_view key) {
  for (const ContentType& type : kContentTypes) {
    if (key.ends_with(type.extension)) return type.mime;
  }
  return "application/octet-stream";
}

// Gives -1 for a character that is no hex digit, which percent_decode tests before it combines two
// digits.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a "%" or "%4" at the very end is copied as it
    // stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        // "%2F" gives 2 * 16 + 15 = 47, a "/". Output is not scanned again, so "%2541" becomes
        // "%41" and not "A". Values from 0x80 up are raw bytes that may not form valid UTF-8.
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Valid UTF-8 passes through; each maximal invalid subpart becomes U+FFFD,
// the way browsers decode.
std::string utf8_lossy(std::string_view text) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out += text[i++];
      continue;
    }
    // The lead byte sets how many bytes follow and the range of the first of them. The narrowed
    // ranges shut out overlong forms, surrogates and code points beyond Unicode's end.
    int continuation = 0;
    unsigned char lower = 0x80, upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      continuation = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      continuation = 2;
      if (lead == 0xE0) lower = 0xA0;
      if (lead == 0xED) upper = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      continuation = 3;
      if (lead == 0xF0) lower = 0x90;
      if (lead == 0xF4) upper = 0x8F;  // nothing above U+10FFFF
    } else {
      // A stray continuation byte, 0xC0, 0xC1 or anything above 0xF4 can start no sequence, so it
      // is replaced on its own.
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    for (int n = 0; n < continuation; ++n, ++end) {
      if (end >= text.size()) break;
      const auto byte = static_cast<unsigned char>(text[end]);
      if (byte < lower || byte > upper) break;
      // Only the first continuation byte has a narrowed range; later ones may be anything from
      // 0x80 to 0xBF.
      lower = 0x80;
      upper = 0xBF;
    }
    if (end - i == static_cast<std::size_t>(continuation) + 1) {
      out += text.substr(i, end - i);
    } else {
      out += kReplacement;
    }
    // Resumes at the byte that broke the sequence, which may start a character itself: E2 82 41
    // gives one U+FFFD and then "A". As `end` is at least i + 1, the loop always advances.
    i = end;
  }
  return out;
}

// Exact comparison in table order, so the first of two equal keys wins; null when there is none.
const Asset* find_asset(AssetTable assets, std::string_view key) {
  for (const Asset& asset : assets) {
    if (asset.key == key) return &asset;
  }
  return nullptr;
}

std::string fallback_line(std::string_view key) {
  std::string line = "Asset `";
  line += key;
  line += "` not found; fallback to ";
  line += key;
  line += ".html\n";
  return line;
}

// The type comes from the key that matched, not the one requested: "about" served from
// "about.html" is text/html. HTML is made valid UTF-8 first, which can change its length; other
// assets go out byte for byte.
SchemeResponse answer(const Asset& asset, std::string_view matched_key, const std::string& origin) {
  SchemeResponse response;
  const std::string_view type = content_type(matched_key);
  if (matched_key.ends_with(".html")) {
    const std::string text = utf8_lossy(asset.bytes);
    response.body.assign(text.begin(), text.end());
  } else {
    response.body.assign(asset.bytes.begin(), asset.bytes.end());
  }
  response.headers.push_back({"Access-Control-Allow-Origin", origin});
  response.headers.push_back({"Content-Type", std::string(type)});
  return response;
}

}  // namespace

std::string_view transport_scheme(const SecuritySettings& security) {
  return security.plain_http_local_scheme ? "http" : "https";
}

std::string asset_key(std::string_view url) {
  // Query and fragment are cut before decoding, so an escaped "%3F" stays part of the key as "?".
  std::string_view path = url.substr(0, url.find_first_of("?#"));
  const std::string root = std::string(kLocalScheme) + "://localhost";
  // Only the host localhost itself: "host://localhost.example/x" or
  // "host://localhost:1/x" are other hosts and count as the root.
  if (path.starts_with(root) && (path.size() == root.size() || path[root.size()] == '/')) {
    path.remove_prefix(root.size());
  } else {
    path = {};
  }
  if (path.ends_with('/')) path.remove_suffix(1);
  // Percent escapes are decoded first because they can produce bytes that are not valid UTF-8,
  // which the second step then repairs.
  const std::string decoded = utf8_lossy(percent_decode(path));
  // "host://localhost//" leaves only the second "/": that is the root too.
  return decoded.size() <= 1 ? "index.html" : decoded.substr(1);
}

// The handler keeps a pointer to `diagnostics`, so the stream must outlive it.
SchemeHandler make_local_app_handler(std::string window_origin, std::ostream& diagnostics,
                                     AssetTable assets) {
  auto respond = [origin = std::move(window_origin), out = &diagnostics,
                  assets](const SchemeRequest& request) -> Result<SchemeResponse> {
    const std::string key = asset_key(request.url);
    if (const Asset* asset = find_asset(assets, key)) return answer(*asset, key, origin);

    *out << fallback_line(key) << std::flush;
    // For "about" this tries "about.html", "about/index.html" and then "index.html". The last
    // makes an unknown path open the start page, so the request fails only if that is absent too.
    for (const std::string& candidate : {key + ".html", key + "/index.html", std::string("index.html")}) {
      if (const Asset* asset = find_asset(assets, candidate)) return answer(*asset, candidate, origin);
    }
    return fail("asset `" + key + "` not found");
  };
  return SchemeHandler{std::string(kLocalScheme), std::move(respond)};
}

std::string window_origin(boost::urls::url_view address, std::string_view transport) {
  namespace grammar = boost::urls::grammar;
  const auto scheme = address.scheme();
  if (grammar::ci_is_equal(scheme, "data")) return "null";
  if (grammar::ci_is_equal(scheme, "http") || grammar::ci_is_equal(scheme, "https")) {
    std::string origin(scheme);
    origin += "://";
    origin += address.encoded_host();
    if (address.has_port()) {
      origin += ':';
      origin += address.port();
    }
    return origin;
  }
  std::string origin(transport);
  origin += "://";
  origin += scheme;
  origin += ".localhost";
  return origin;
}

bool is_transport_address(std::string_view address, std::string_view transport, std::string_view scheme) {
  const std::string prefix = std::string(transport) + "://" + std::string(scheme) + ".";
  return address.starts_with(prefix);
}

std::string to_scheme_address(std::string_view address, std::string_view transport, std::string_view scheme) {
  const std::string from = std::string(transport) + "://" + std::string(scheme) + ".";
  const std::string to = std::string(scheme) + "://";
  std::string out(address);
  for (auto at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size())) {
    out.replace(at, from.size(), to);
  }
  return out;
}

std::string to_transport_address(std::string_view address, std::string_view transport,
                                 std::string_view scheme) {
  const std::string from = std::string(scheme) + "://";
  if (!address.starts_with(from)) return std::string(address);
  return std::string(transport) + "://" + std::string(scheme) + "." +
         std::string(address.substr(from.size()));
}

// The result points into `handlers` and holds only while that vector is unchanged; null when no
// handler's scheme fits.
const SchemeHandler* find_transport_handler(const std::vector<SchemeHandler>& handlers, std::string_view address,
                                            std::string_view transport) {
  for (const SchemeHandler& handler : handlers) {
    if (is_transport_address(address, transport, handler.scheme)) return &handler;
  }
  return nullptr;
}

// Line breaks fail the test, so a value that passes stays on its one line in response_header_text.
// An empty value passes.
bool sendable_header_value(std::string_view value) {
  // Printable ASCII (space included) and tab: what an HTTP header value may
  // carry as text.
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return false;
  }
  return true;
}

// A header whose value cannot be sent is left out whole, not shortened or escaped.
std::string response_header_text(const std::vector<Header>& headers) {
  std::string text;
  for (const Header& header : headers) {
    if (!sendable_header_value(header.value)) continue;
    text += header.name;
    text += ": ";
    text += header.value;
    text += '\n';
  }
  return text;
}

// Reads piece by piece until `read` reports 0 bytes, the end of the body. An error discards what
// was read so far and is passed on as the cause.
Result<Bytes> read_request_body(const BodyRead& read) {
  Bytes body;
  std::uint8_t piece[kRequestBodyReadSize];
  for (;;) {
    Result<std::size_t> got = read(piece, sizeof piece);
    if (!got) return fail("the request's body cannot be read", std::move(got).error());
    if (*got == 0) return body;
    // The count is capped at the buffer's size, so a larger reported number cannot copy from
    // beyond `piece`.
    body.insert(body.end(), piece, piece + std::min(*got, sizeof piece));
  }
}

// A request that already failed passes its error on without calling the handler. Exceptions from
// the handler become an ordinary failure, so callers have one kind of error to deal with.
Result<SchemeResponse> serve_scheme_request(const SchemeHandler& handler, Result<SchemeRequest> request) {
  if (!request) return Unexpected(std::move(request).error());
  try {
    return handler.respond(*request);
  } catch (...) {
    return fail("the request could not be served");
  }
}

// Header names match in any case. Values that response_header_text would drop are skipped here
// too, so an earlier sendable type stands; none if no header qualifies.
std::optional<std::string> response_content_type(const SchemeResponse& response) {
  // The last one, as an engine reading the header lines takes it.
  std::optional<std::string> type;
  for (const Header& header : response.headers)
    if (boost::urls::grammar::ci_is_equal(header.name, "Content-Type") && sendable_header_value(header.value))
      type = header.value;
  return type;
}

}  // namespace qovra
