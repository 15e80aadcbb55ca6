/*
 * Decides whether a page belongs to the application or needs a remote access entry. is_local_page
 * reduces both addresses to scheme, host and port and compares the three. find_remote_scope walks
 * the list under its lock and asks of each entry whether it names the window and whether it admits
 * the page; one entry must do both. A page address that does not parse fails both functions.
 */
#include "bridge/origin.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

#include <boost/url/grammar/ci_string.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/scheme.hpp>

namespace qovra {

namespace {

constexpr std::string_view kScopeDocs =
    "https://chat.qovra.ai/docs/desktop/remote-access and https://chat.qovra.ai/docs/desktop/security";

// The two views point into the text behind the URL they were taken from, so an Origin must not
// outlive that text.
struct Origin {
  std::string_view scheme;
  std::string_view host;
  std::optional<std::uint16_t> port;  // none: the scheme's default
};

// None when the port is not a number a URL may carry.
std::optional<Origin> origin_of(boost::urls::url_view url) {
  Origin origin{.scheme = url.scheme(), .host = url.encoded_host(), .port = std::nullopt};
  auto text = url.port();
  if (text.empty()) return origin;
  unsigned value = 0;
  auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number up to 65535: 65536 gives none, and so does a number too long
  // for unsigned, which from_chars reports as out of range.
  if (failure != std::errc() || end != text.data() + text.size() || value > UINT16_MAX) return std::nullopt;
  auto port = static_cast<std::uint16_t>(value);
  auto default_port = boost::urls::default_port(url.scheme_id());
  if (default_port == 0 || port != default_port) origin.port = port;
  return origin;
}

// A base has a scheme and a hierarchical part ("mailto:x" cannot be one).
bool can_be_base(boost::urls::url_view url) {
  return url.has_scheme() && (url.has_authority() || url.is_path_absolute());
}

std::string scope_refusal(std::string_view subject) {
  std::string out = "Scope not defined for ";
  out += subject;
  out += ". See ";
  out += kScopeDocs;
  return out;
}

bool contains(const std::vector<std::string>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

bool is_local_page(boost::urls::url_view app_url, std::string_view page_url) {
  auto page = boost::urls::parse_uri(page_url);
  if (!page || !can_be_base(app_url)) return false;
  auto app = origin_of(app_url);
  auto other = origin_of(*page);
  if (!app || !other) return false;
  using boost::urls::grammar::ci_is_equal;
  // Schemes and hosts compare without regard to ASCII case. The ports have already lost their
  // defaults, so two absent ones are equal.
  return ci_is_equal(app->scheme, other->scheme) && ci_is_equal(app->host, other->host) &&
         app->port == other->port;
}

Expected<RemoteAccessEntry, std::string> find_remote_scope(const RemoteAccessList& list,
                                                           std::string_view window_label,
                                                           std::string_view page_url) {
  auto page = boost::urls::parse_uri(page_url);
  return list.with_entries(
      [&](const std::vector<RemoteAccessEntry>& entries) -> Expected<RemoteAccessEntry, std::string> {
        // These remember a half match by any entry, only to choose the refusal text; they never
        // grant access. One entry naming the window and another admitting the page still end in a
        // refusal.
        bool window_matched = false;
        bool page_matched = false;
        for (const auto& entry : entries) {
          bool for_window = contains(entry.windows, window_label);
          // Only a domain name can equal a domain: IP hosts never match.
          bool for_page = page && page->host_type() == boost::urls::host_type::name &&
                          (!entry.scheme || *entry.scheme == page->scheme()) &&
                          entry.domain == page->encoded_host();
          // Returned by value, so the caller's copy stays valid once the list's lock is released.
          if (for_window && for_page) return entry;
          window_matched = window_matched || for_window;
          page_matched = page_matched || for_page;
        }
        std::string url = "URL `" + std::string(page_url) + "`";
        std::string window = "window `" + std::string(window_label) + "`";
        // The refusal names the half that failed. If the window is listed somewhere, the URL is
        // blamed, even when another entry admits that page; the window is blamed only when no
        // entry names it.
        if (window_matched) return Unexpected(scope_refusal(url));
        if (page_matched) return Unexpected(scope_refusal(window));
        return Unexpected(scope_refusal(window + " and " + url));
      });
}

}  // namespace qovra
