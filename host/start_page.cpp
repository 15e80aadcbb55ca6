#include "host/start_page.hpp"

#include <array>
#include <cctype>

namespace qovra {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The scheme of an absolute address as written, or empty.
std::string_view scheme_of(std::string_view address) {
  if (address.empty() || !std::isalpha(static_cast<unsigned char>(address[0]))) return {};
  for (std::size_t i = 1; i < address.size(); ++i) {
    const auto c = static_cast<unsigned char>(address[i]);
    if (c == ':') return address.substr(0, i);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
  }
  return {};
}

// As the URL standard has it: an address of a special scheme always can be
// a base; another can when a "/" follows its scheme (data:, about:blank and
// mailto: cannot).
bool can_be_a_base(std::string_view address, std::string_view scheme) {
  constexpr std::array<std::string_view, 6> kSpecial{"http", "https", "ws", "wss", "ftp", "file"};
  const std::string name = lower(scheme);
  for (std::string_view special : kSpecial)
    if (name == special) return true;
  return address.substr(scheme.size() + 1).starts_with('/');
}

}  // namespace

StartPage start_page(std::string_view start_url, const std::vector<SchemeHandler>& schemes,
                     std::string_view transport) {
  const std::string_view scheme = scheme_of(start_url);
  if (!scheme.empty() && !can_be_a_base(start_url, scheme)) {
    const auto comma = start_url.find(',');
    if (comma == std::string_view::npos) return {};
    return {StartPage::Kind::Html, std::string(start_url.substr(comma + 1))};
  }
  std::string address(start_url);
  const std::string name = lower(scheme);
  for (const SchemeHandler& handler : schemes) {
    if (name.empty() || name != handler.scheme) continue;
    const std::string from = handler.scheme + "://";
    const std::string to = std::string(transport) + "://" + handler.scheme + ".";
    for (auto at = address.find(from); at != std::string::npos; at = address.find(from, at + to.size()))
      address.replace(at, from.size(), to);
    break;
  }
  return {StartPage::Kind::Address, std::move(address)};
}

}  // namespace qovra
