#include "host/start_page.hpp"

#include <boost/url/grammar/ci_string.hpp>
#include <boost/url/parse.hpp>

namespace qovra {

StartPage start_page(std::string_view start_url, const std::vector<SchemeHandler>& schemes,
                     std::string_view transport) {
  auto parsed = boost::urls::parse_uri(start_url);
  // An address with a scheme but neither an authority nor an absolute path
  // (data:, about:blank) cannot serve as a base.
  if (parsed && !parsed->has_authority() && !parsed->is_path_absolute()) {
    const auto comma = start_url.find(',');
    if (comma == std::string_view::npos) return {};
    return {StartPage::Kind::Html, std::string(start_url.substr(comma + 1))};
  }
  std::string address(start_url);
  if (parsed) {
    for (const SchemeHandler& handler : schemes) {
      if (!boost::urls::grammar::ci_is_equal(parsed->scheme(), handler.scheme)) continue;
      const std::string from = handler.scheme + "://";
      const std::string to = std::string(transport) + "://" + handler.scheme + ".";
      for (auto at = address.find(from); at != std::string::npos; at = address.find(from, at + to.size()))
        address.replace(at, from.size(), to);
      break;
    }
  }
  return {StartPage::Kind::Address, std::move(address)};
}

}  // namespace qovra
