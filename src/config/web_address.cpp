#include "src/config/web_address.hpp"

#include <optional>
#include <string>

#include <boost/url/parse.hpp>

namespace qovra {
namespace {

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The browser form of http and https addresses; other schemes stay as parsed.
// Returns the reason when the address cannot be a web address.
std::optional<std::string> normalise(boost::urls::url& url) {
  url.normalize_scheme();
  const auto scheme = url.scheme_id();
  if (scheme != boost::urls::scheme::http && scheme != boost::urls::scheme::https) return std::nullopt;

  if (!url.has_authority() || url.encoded_host().empty()) return "no host";
  url.set_encoded_host(lower_ascii(url.encoded_host()));
  if (url.has_port()) {
    const std::uint16_t default_port = scheme == boost::urls::scheme::http ? 80 : 443;
    if (!url.port().empty() && url.port_number() == 0 && url.port() != "0") return "port out of range";
    if (url.port().empty() || url.port_number() == default_port) url.remove_port();
  }
  url.set_path_absolute(true);
  return std::nullopt;
}

}  // namespace

Result<boost::urls::url> parse_web_address(std::string_view text) {
  const auto invalid = [text](std::string why) {
    return fail("invalid address `" + std::string(text) + "`", Error(std::move(why)));
  };
  const auto parsed = boost::urls::parse_uri(text);
  if (!parsed) return invalid(parsed.error().message());
  boost::urls::url url(*parsed);
  if (auto why = normalise(url)) return invalid(std::move(*why));
  return url;
}

Result<boost::urls::url> resolve_web_address(boost::urls::url_view base, std::string_view reference) {
  const auto invalid = [reference](std::string why) {
    return fail("invalid address `" + std::string(reference) + "`", Error(std::move(why)));
  };
  const auto parsed = boost::urls::parse_uri_reference(reference);
  if (!parsed) return invalid(parsed.error().message());
  boost::urls::url url;
  if (const auto done = boost::urls::resolve(base, *parsed, url); !done)
    return invalid(done.error().message());

  // RFC 3986 resolution as implemented keeps ".." segments that would climb
  // above the root; a browser drops them.
  // Read as text: Boost.URL's segment views fault on paths that carry the
  // "/." guard (no host, "//" after the root).
  if (url.is_path_absolute()) {
    const std::string path(url.encoded_path());
    std::size_t climbs = 0;
    while (path.compare(climbs, 3, "/..") == 0 && (path.size() == climbs + 3 || path[climbs + 3] == '/'))
      climbs += 3;
    if (climbs > 0) url.set_encoded_path(path.size() == climbs ? "/" : path.substr(climbs));
  }

  if (auto why = normalise(url)) return invalid(std::move(*why));
  return url;
}

}  // namespace qovra
