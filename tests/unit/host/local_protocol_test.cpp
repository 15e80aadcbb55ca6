/*
 * Checks how requests under the application's own scheme are answered, and how its addresses are
 * translated. A request address becomes an asset key, the handler looks that key up with several
 * fallbacks, and the answer carries the window's origin in a header. The remaining tests cover
 * where that origin comes from, the http or https form in which scheme addresses travel, and the
 * header text built for a response.
 */
#include "host/local_protocol.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "src/config/web_address.hpp"

namespace qovra {
namespace {

// U+FFFD, the replacement character, as its three UTF-8 bytes.
constexpr const char* kReplacement = "\xEF\xBF\xBD";

TEST(LocalProtocol, AssetKeyIsTheDecodedPathOfHostLocalhost) {
  // Query and fragment are cut off, then one slash is taken from each end of the path, so "/a/b//"
  // leaves "a/b/" and "//" leaves nothing, which means "index.html". A "%2F" is not one of those
  // slashes and survives as "/". Broken escapes stay as text. A sequence cut short gives one
  // replacement character, while the three bytes of an encoded surrogate give three.
  const std::pair<std::string, std::string> cases[] = {
      {"host://localhost", "index.html"},
      {"host://localhost/", "index.html"},
      {"host://localhost/?q#f", "index.html"},
      {"host://localhost/index.html", "index.html"},
      {"host://localhost/a%20b/?q=1#f", "a b"},
      {"host://localhost/a#b?c", "a"},
      {"host://localhost/a/b//", "a/b/"},
      {"host://localhost//", "index.html"},
      {"host://localhost//#x", "index.html"},
      {"host://localhost/%C3%BCber",
       "\xC3\xBC"
       "ber"},
      {"host://localhost/%2Fx", "/x"},
      {"host://localhost/100%zz%", "100%zz%"},
      {"host://localhost/%FF", kReplacement},
      {"host://localhost/a%E2%82", std::string("a") + kReplacement},
      {"host://localhost/%ED%A0%80x", std::string(kReplacement) + kReplacement + kReplacement + "x"},
      {"host://localhost/%F0%9F%98%80", "\xF0\x9F\x98\x80"},
      // Other hosts are the root.
      {"https://host.example/x", "index.html"},
      {"host://localhost.example/x", "index.html"},
      {"host://localhost:8080/x", "index.html"},
      {"", "index.html"},
  };
  for (const auto& [url, key] : cases) EXPECT_EQ(asset_key(url), key) << url;
}

struct Fetch {
  Result<SchemeResponse> response;
  std::string diagnostics;
};

// The stream is declared before the handler that writes to it and so outlives it. Its text is read
// after respond() has returned; otherwise the line about a missing asset would not be in it yet.
Fetch fetch(const std::string& url, AssetTable assets = kAppAssets) {
  std::ostringstream diagnostics;
  const SchemeHandler handler = make_local_app_handler("https://chat.qovra.ai", diagnostics, assets);
  EXPECT_EQ(handler.scheme, "host");
  auto response = handler.respond(SchemeRequest{"GET", url, {{"Accept", "*/*"}}, {}});
  return Fetch{std::move(response), diagnostics.str()};
}

TEST(LocalProtocol, WithTheProgramsEmptyTableEveryRequestFailsAfterOneLine) {
  // ".html" is added to the key even when it already ends that way, hence "index.html.html". The
  // line names just this first fallback, and no further line follows when the later ones fail too.
  const std::pair<std::string, std::string> cases[] = {
      {"host://localhost/", "Asset `index.html` not found; fallback to index.html.html\n"},
      {"host://localhost/a%20b/?q=1#f", "Asset `a b` not found; fallback to a b.html\n"},
      {"host://localhost.example/x", "Asset `index.html` not found; fallback to index.html.html\n"},
  };
  for (const auto& [url, line] : cases) {
    const Fetch result = fetch(url);
    EXPECT_FALSE(result.response) << url;
    EXPECT_EQ(result.diagnostics, line);
  }
}

TEST(LocalProtocol, LooksUpTheKeyThenHtmlThenIndexThenTheRoot) {
  // "doc" is found at the second step as "doc.html". "dir/" loses its slash, finds no "dir.html"
  // and then hits "dir/index.html". "missing" falls through to the root page, whose stray FF byte
  // must arrive as the replacement character.
  const Asset assets[] = {
      {"page", "plain page"},
      {"doc.html", "doc"},
      {"dir/index.html", "dir index"},
      {"index.html", "root \xFF"},
  };
  struct Case {
    std::string url;
    std::string body;
    std::string content_type;
    bool diagnostic;
  };
  const Case cases[] = {
      {"host://localhost/page", "plain page", "application/octet-stream", false},
      {"host://localhost/doc", "doc", "text/html", true},
      {"host://localhost/dir/", "dir index", "text/html", true},
      {"host://localhost/missing", std::string("root ") + kReplacement, "text/html", true},
  };
  for (const Case& c : cases) {
    const Fetch result = fetch(c.url, assets);
    ASSERT_TRUE(result.response) << c.url;
    EXPECT_EQ(std::string(result.response->body.begin(), result.response->body.end()), c.body) << c.url;
    // Fatal, because both headers are read by position below. This also pins their order and that
    // there is no third one.
    ASSERT_EQ(result.response->headers.size(), 2u);
    EXPECT_EQ(result.response->headers[0].name, "Access-Control-Allow-Origin");
    EXPECT_EQ(result.response->headers[0].value, "https://chat.qovra.ai");
    EXPECT_EQ(result.response->headers[1].name, "Content-Type");
    EXPECT_EQ(result.response->headers[1].value, c.content_type) << c.url;
    // A line is written only when the exact key is absent, even if a fallback then succeeds.
    EXPECT_EQ(result.diagnostics.empty(), !c.diagnostic) << c.url;
  }
}

TEST(LocalProtocol, WindowOriginFollowsTheStartAddressScheme) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://chat.qovra.ai/", "https://chat.qovra.ai"},
      {"https://chat.qovra.ai:443/x", "https://chat.qovra.ai"},
      {"http://127.0.0.1:18765/", "http://127.0.0.1:18765"},
      {"https://[::1]:8443/", "https://[::1]:8443"},
      {"data:text/html,hi", "null"},
      {"host://localhost/", "https://host.localhost"},
      {"custom://anything", "https://custom.localhost"},
  };
  for (const auto& [address, origin] : cases) {
    const auto url = parse_web_address(address);
    ASSERT_TRUE(url) << address;
    EXPECT_EQ(window_origin(*url, "https"), origin) << address;
  }
  // The same address with the other transport scheme: the second argument alone makes the
  // difference.
  EXPECT_EQ(window_origin(*parse_web_address("host://localhost/"), "http"), "http://host.localhost");
  EXPECT_EQ(transport_scheme(SecuritySettings{}), "https");
  SecuritySettings plain_http;
  plain_http.plain_http_local_scheme = true;
  EXPECT_EQ(transport_scheme(plain_http), "http");
}

TEST(LocalProtocol, TransportAddressesAreRewrittenIntoTheSchemesForm) {
  EXPECT_TRUE(is_transport_address("https://host.localhost/", "https", "host"));
  EXPECT_TRUE(is_transport_address("https://host.example.com/x", "https", "host"));
  EXPECT_FALSE(is_transport_address("http://host.localhost/", "https", "host"));
  EXPECT_FALSE(is_transport_address("https://hostx.localhost/", "https", "host"));
  EXPECT_FALSE(is_transport_address("https://sub.host.example/", "https", "host"));
  EXPECT_FALSE(is_transport_address("host://localhost/", "https", "host"));

  EXPECT_EQ(to_scheme_address("https://host.localhost/index.html", "https", "host"),
            "host://localhost/index.html");
  // The prefix is replaced wherever it occurs, not just at the start, so the address inside the
  // query changes as well.
  EXPECT_EQ(to_scheme_address("https://host.a/?next=https://host.b", "https", "host"),
            "host://a/?next=host://b");
  EXPECT_EQ(to_scheme_address("host://localhost/x", "https", "host"), "host://localhost/x");
  EXPECT_EQ(to_transport_address("host://localhost/x", "https", "host"), "https://host.localhost/x");
  // An address that does not use the scheme comes back untouched, so callers need not test it
  // first.
  EXPECT_EQ(to_transport_address("https://chat.qovra.ai/", "https", "host"), "https://chat.qovra.ai/");
}

TEST(LocalProtocol, HeaderTextKeepsOnlyPrintableValues) {
  // A value with a newline, a DEL or a byte outside ASCII makes the whole header disappear;
  // nothing is escaped. The output separates headers by newlines, so a newline in a value would
  // otherwise begin a line of its own. Tabs and empty values are kept.
  const std::vector<Header> headers = {
      {"Content-Type", "text/html; charset=utf-8"},
      {"X-Tab", "a\tb"},
      {"X-Newline", "a\nb"},
      {"X-Utf8", "\xC3\xBC"},
      {"X-Del", "a\x7F"},
      {"X-Empty", ""},
      {"Access-Control-Allow-Origin", "https://chat.qovra.ai"},
  };
  EXPECT_EQ(response_header_text(headers),
            "Content-Type: text/html; charset=utf-8\n"
            "X-Tab: a\tb\n"
            "X-Empty: \n"
            "Access-Control-Allow-Origin: https://chat.qovra.ai\n");
}

}  // namespace
}  // namespace qovra
