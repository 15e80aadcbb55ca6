#include "src/config/web_address.hpp"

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

}  // namespace

Result<boost::urls::url> parse_web_address(std::string_view text) {
  const auto invalid = [text](std::string why) { return fail("invalid address `" + std::string(text) + "`", Error(why)); };

  const auto parsed = boost::urls::parse_uri(text);
  if (!parsed) return invalid(parsed.error().message());
  boost::urls::url url(*parsed);
  url.normalize_scheme();

  const auto scheme = url.scheme_id();
  if (scheme != boost::urls::scheme::http && scheme != boost::urls::scheme::https) return url;

  if (!url.has_authority() || url.encoded_host().empty()) return invalid("no host");
  url.set_encoded_host(lower_ascii(url.encoded_host()));
  if (url.has_port()) {
    const std::uint16_t default_port = scheme == boost::urls::scheme::http ? 80 : 443;
    if (!url.port().empty() && url.port_number() == 0 && url.port() != "0") return invalid("port out of range");
    if (url.port().empty() || url.port_number() == default_port) url.remove_port();
  }
  if (url.encoded_path().empty()) url.set_encoded_path("/");
  return url;
}

}  // namespace qovra
