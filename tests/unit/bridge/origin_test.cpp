/*
 * Checks two decisions about a page's address: whether is_local_page counts it as the
 * application's own, and which entry find_remote_scope picks for a window and a page. The first is
 * a table run through one parameterized test. The second is judged by the entry returned or by the
 * refusal text, which depends on whether the window, the page or both went unmatched.
 */
#include "bridge/origin.hpp"

#include <string>

#include <gtest/gtest.h>

namespace qovra {
namespace {

struct OriginCase {
  std::string app;
  std::string page;
  bool local;
};

class PageOrigin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(PageOrigin, IsLocalOnlyWithTheApplicationsSchemeHostAndPort) {
  boost::urls::url app(GetParam().app);
  EXPECT_EQ(is_local_page(app, GetParam().page), GetParam().local)
      << GetParam().app << " / " << GetParam().page;
}

// Path, query, fragment and user info do not count, and the host is compared without regard to
// case. A missing port means the scheme's default, so https with 443 written out matches https
// without it, while 80 does not. 99999 is past the largest port, 65535, and a mailto address is
// not local even to itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageOrigin,
    ::testing::Values(OriginCase{"https://chat.qovra.ai/", "https://chat.qovra.ai/", true},
                      OriginCase{"https://chat.qovra.ai/", "https://chat.qovra.ai/c/42?draw=1#top", true},
                      OriginCase{"https://chat.qovra.ai/app/", "https://user:pw@chat.qovra.ai/other", true},
                      OriginCase{"https://chat.qovra.ai/", "https://CHAT.Qovra.AI/", true},
                      OriginCase{"https://chat.qovra.ai/", "https://chat.qovra.ai:443/", true},
                      OriginCase{"https://chat.qovra.ai:443/", "https://chat.qovra.ai/", true},
                      OriginCase{"http://127.0.0.1:8765/", "http://127.0.0.1:8765/page", true},
                      OriginCase{"https://chat.qovra.ai/", "http://chat.qovra.ai/", false},
                      OriginCase{"https://chat.qovra.ai/", "https://chat.qovra.ai:8443/", false},
                      OriginCase{"https://chat.qovra.ai/", "https://chat.qovra.ai:80/", false},
                      OriginCase{"http://127.0.0.1:8765/", "http://127.0.0.1/", false},
                      OriginCase{"https://chat.qovra.ai/", "https://evil.example/", false},
                      OriginCase{"https://chat.qovra.ai/", "https://qovra.ai/", false},
                      OriginCase{"https://chat.qovra.ai/", "about:blank", false},
                      OriginCase{"https://chat.qovra.ai/", "", false},
                      OriginCase{"https://chat.qovra.ai/", "not a url", false},
                      OriginCase{"https://chat.qovra.ai/", "https://chat.qovra.ai:99999/", false},
                      OriginCase{"mailto:chat.qovra.ai", "mailto:chat.qovra.ai", false}));

constexpr std::string_view kSee =
    ". See https://chat.qovra.ai/docs/desktop/remote-access and https://chat.qovra.ai/docs/desktop/security";

// Fills the entry by position, with an empty initializer for the fourth member, so a change in the
// member order must be followed here.
RemoteAccessEntry entry(std::optional<std::string> scheme, std::string domain,
                        std::vector<std::string> windows, bool modules = false) {
  return {std::move(scheme), std::move(domain), std::move(windows), {}, modules};
}

// An unexpected match comes back as text too, so the comparison fails with the matched domain in
// view and error() is not read from a success.
std::string refusal(const RemoteAccessList& list, std::string_view label, std::string_view page) {
  auto found = find_remote_scope(list, label, page);
  return found ? "found " + found->domain : found.error();
}

// The three lists give the three refusals: the window is listed but no domain fits, the domain
// fits but the window is not listed, or neither. A page that is no URL is quoted as given.
TEST(RemoteScope, NamesWhatNoEntryCovers) {
  const std::string page = "https://docs.example.org/guide?x=1";
  RemoteAccessList other_domain({entry(std::nullopt, "other.example.org", {"main"})});
  EXPECT_EQ(refusal(other_domain, "main", page),
            "Scope not defined for URL `" + page + "`" + std::string(kSee));

  RemoteAccessList other_window({entry(std::nullopt, "docs.example.org", {"settings"})});
  EXPECT_EQ(refusal(other_window, "main", page), "Scope not defined for window `main`" + std::string(kSee));

  RemoteAccessList empty({});
  EXPECT_EQ(refusal(empty, "main", page),
            "Scope not defined for window `main` and URL `" + page + "`" + std::string(kSee));
  EXPECT_EQ(refusal(empty, "main", "not a url"),
            "Scope not defined for window `main` and URL `not a url`" + std::string(kSee));
}

// The first entry fits window and domain but asks for http, and the second is for another window.
// The last two both fit; only the third has a scheme and enables modules, so the checks tell them
// apart.
TEST(RemoteScope, TakesTheFirstEntryMatchingWindowAndPage) {
  RemoteAccessList list({
      entry("http", "docs.example.org", {"main"}),
      entry(std::nullopt, "docs.example.org", {"other"}),
      entry("https", "docs.example.org", {"main"}, true),
      entry(std::nullopt, "docs.example.org", {"main"}, false),
  });
  auto found = find_remote_scope(list, "main", "https://docs.example.org/");
  ASSERT_TRUE(found.has_value()) << found.error();
  EXPECT_EQ(found->scheme, "https");
  EXPECT_TRUE(found->enable_host_modules);
}

// An address is no match even when listed word for word. An entry without a scheme accepts wss as
// well, and port 9 plays no part.
TEST(RemoteScope, ComparesTheDomainExactlyAndNeverMatchesAnAddress) {
  RemoteAccessList list(
      {entry(std::nullopt, "example.org", {"main"}), entry(std::nullopt, "127.0.0.1", {"main"})});
  EXPECT_FALSE(find_remote_scope(list, "main", "https://sub.example.org/").has_value());
  EXPECT_FALSE(find_remote_scope(list, "main", "https://example.org.evil/").has_value());
  EXPECT_FALSE(find_remote_scope(list, "main", "http://127.0.0.1/").has_value());
  EXPECT_TRUE(find_remote_scope(list, "main", "wss://example.org:9/").has_value());
}

}  // namespace
}  // namespace qovra
