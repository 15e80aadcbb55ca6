/*
 * Follows a page's request through the local scheme: the address becomes an asset key, the handler
 * looks it up with fallbacks, and the response carries its body and headers. Further tests cover
 * the steps around the handler, which are the rewriting between scheme and transport addresses,
 * reading the body from a stream, turning failures into errors and writing headers as text.
 * fetch() makes a new handler and diagnostics stream per call, so a test sees just the lines of
 * its own request. Stream plays a body that arrives in pieces or breaks off.
 */
#include "host/local_protocol.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "src/config/web_address.hpp"

namespace qovra {
namespace {

// U+FFFD in UTF-8, the replacement for bytes that do not form valid text.
constexpr const char* kReplacement = "\xEF\xBF\xBD";

// The query and fragment are cut off, one leading and one trailing slash are dropped, and escapes
// are decoded; an empty rest means index.html. So "/a/b//" gives "a/b/", and "//" gives
// index.html. A malformed escape such as "%zz" stays as written. The cut-off sequence E2 82
// becomes one replacement character, while ED A0 80, an encoded surrogate, becomes three, one per
// byte. A port makes localhost another host.
TEST(LocalProtocol, AssetKeyIsTheDecodedPathOfHostLocalhost) {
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

// The outcome of one request together with what the handler wrote while serving it.
struct Fetch {
  Result<SchemeResponse> response;
  std::string diagnostics;
};

// The handler writes into the local stream, so neither leaves this function; the caller gets the
// text as a copy. Without a second argument the program's own table is used.
Fetch fetch(const std::string& url, AssetTable assets = kAppAssets) {
  std::ostringstream diagnostics;
  const SchemeHandler handler = make_local_app_handler("https://chat.qovra.ai", diagnostics, assets);
  EXPECT_EQ(handler.scheme, "host");
  auto response = handler.respond(SchemeRequest{"GET", url, {{"Accept", "*/*"}}, {}});
  return Fetch{std::move(response), diagnostics.str()};
}

// The line names the first fallback only, key plus ".html", even for a key that already ends that
// way: "index.html" gives "index.html.html". The later fallbacks add no lines of their own.
TEST(LocalProtocol, WithTheProgramsEmptyTableEveryRequestFailsAfterOneLine) {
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

// "/dir/" has the key "dir", so the lookup passes "dir" and "dir.html" before it finds
// "dir/index.html". "/missing" falls through to the root page, whose invalid byte FF arrives as a
// replacement character. The content type follows the asset that was found: "/doc" is served from
// doc.html and is text/html, while "page" has no extension and is application/octet-stream.
TEST(LocalProtocol, LooksUpTheKeyThenHtmlThenIndexThenTheRoot) {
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
    // The headers are checked by position below, so their number has to be right first.
    ASSERT_EQ(result.response->headers.size(), 2u);
    EXPECT_EQ(result.response->headers[0].name, "Access-Control-Allow-Origin");
    EXPECT_EQ(result.response->headers[0].value, "https://chat.qovra.ai");
    EXPECT_EQ(result.response->headers[1].name, "Content-Type");
    EXPECT_EQ(result.response->headers[1].value, c.content_type) << c.url;
    // An exact match writes nothing; a line appears only when a fallback was needed.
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
  // For a custom scheme the second argument decides between https and http; transport_scheme()
  // derives that value from the security settings.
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
  // Each occurrence of the prefix is replaced, so the address inside the query changes too.
  EXPECT_EQ(to_scheme_address("https://host.a/?next=https://host.b", "https", "host"),
            "host://a/?next=host://b");
  EXPECT_EQ(to_scheme_address("host://localhost/x", "https", "host"), "host://localhost/x");
  EXPECT_EQ(to_transport_address("host://localhost/x", "https", "host"), "https://host.localhost/x");
  // An address that does not use the scheme comes back unchanged.
  EXPECT_EQ(to_transport_address("https://chat.qovra.ai/", "https", "host"), "https://chat.qovra.ai/");
}

// A header with an unfit value is left out whole, not repaired. Newlines, DEL and bytes outside
// ASCII are unfit, while a tab or an empty value is kept. Since the text has one header per line,
// a newline inside a value would start another header.
TEST(LocalProtocol, HeaderTextKeepsOnlyPrintableValues) {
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

// A body stream that gives `pieces` bytes per read, in turn, then fails
// after `fail_after` reads when that is set.
struct Stream {
  // The parameters hide the members of the same name, so the moves take from the parameters.
  Stream(std::string data, std::vector<std::size_t> pieces, std::optional<std::size_t> fail_after = std::nullopt)
      : data(std::move(data)), pieces(std::move(pieces)), fail_after(fail_after) {}

  std::string data;
  // Used in rotation; when empty, a read gives as much as was asked for.
  std::vector<std::size_t> pieces;
  std::optional<std::size_t> fail_after;
  std::size_t at = 0;
  std::size_t reads = 0;
  // Records the size requested by each read, including one that then fails.
  std::vector<std::size_t> asked;

  // The returned function works on this object through `this`, so the Stream has to stay in place
  // and outlive it.
  BodyRead reader() {
    return [this](std::uint8_t* into, std::size_t size) -> Result<std::size_t> {
      asked.push_back(size);
      // `reads` counts the successful reads so far, so 0 makes the very first one fail.
      if (fail_after && reads == *fail_after) return fail("the stream broke");
      // The smallest of the size asked for, the current piece and what is left. Once the data is
      // used up this is 0, which tells the caller that the body has ended; a short read does not.
      std::size_t n = std::min({size, pieces.empty() ? size : pieces[reads % pieces.size()], data.size() - at});
      ++reads;
      std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), n, into);
      at += n;
      return n;
    };
  }
};

// The marks at the start, at offset 1024 and at the end make a lost or misplaced piece show up in
// the comparison.
TEST(LocalProtocol, ABodyIsReadWholeOrNotAtAll) {
  std::string big(2500, 'x');
  big[0] = 'a';
  big[1024] = 'b';
  big[2499] = 'z';
  const struct {
    std::string data;
    std::vector<std::size_t> pieces;
  } whole[] = {{"", {}}, {big, {}}, {big, {1, 7, 1000}}, {std::string(1024, 'q'), {}}};
  for (const auto& c : whole) {
    Stream stream(c.data, c.pieces);
    auto body = read_request_body(stream.reader());
    ASSERT_TRUE(body) << body.error().describe();
    EXPECT_EQ(std::string(body->begin(), body->end()), c.data);
    // The full size is requested every time, also after a short read and at the end.
    for (std::size_t size : stream.asked) EXPECT_EQ(size, kRequestBodyReadSize);
  }

  // A read that fails, at the first piece or half way, fails the body: a
  // request is never handed on cut short.
  for (std::size_t after : {0u, 1u, 2u}) {
    // With `after` at 2, two reads succeed and the third fails, and the bytes already read are not
    // returned.
    Stream stream(big, {}, after);
    auto body = read_request_body(stream.reader());
    ASSERT_FALSE(body) << after;
    EXPECT_EQ(body.error().describe(), "the request's body cannot be read: the stream broke");
  }
}

// The method picks the outcome. A failure's text reaches the caller unchanged, but an exception is
// caught and its own text, "boom", gives way to a general one.
TEST(LocalProtocol, ARequestIsServedByItsHandlerOrFailsWithTheReason) {
  // Counts entries into the handler, whatever the outcome: three after the three serve() calls,
  // and still three after the request that arrives as a failure.
  int calls = 0;
  SchemeHandler handler{"host", [&](const SchemeRequest& request) -> Result<SchemeResponse> {
                          ++calls;
                          if (request.method == "THROW") throw std::runtime_error("boom");
                          if (request.method == "FAIL") return fail("no such page");
                          return SchemeResponse{201, {{"Content-Type", "text/plain"}}, request.body};
                        }};
  const auto serve = [&](std::string method) {
    return serve_scheme_request(handler, SchemeRequest{std::move(method), "host://localhost/", {}, {7, 8}});
  };

  auto served = serve("POST");
  ASSERT_TRUE(served);
  EXPECT_EQ(served->status, 201);
  // The outer parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(served->body, (Bytes{7, 8}));
  auto failed = serve("FAIL");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().describe(), "no such page");
  auto thrown = serve("THROW");
  ASSERT_FALSE(thrown);
  EXPECT_EQ(thrown.error().describe(), "the request could not be served");
  EXPECT_EQ(calls, 3);

  // A request that could not be read never reaches its handler.
  auto unread = serve_scheme_request(handler, fail("the request's body cannot be read"));
  ASSERT_FALSE(unread);
  EXPECT_EQ(unread.error().describe(), "the request's body cannot be read");
  EXPECT_EQ(calls, 3);
}

// The name is compared as a whole without regard to case, so "Content-Typed" does not count. Of
// several matches the last wins, unless its value cannot be sent: "text/html\n" is passed over and
// the earlier "text/plain" stands.
TEST(LocalProtocol, TheContentTypeIsTheLastSendableOneInAnyCase) {
  const struct {
    std::vector<Header> headers;
    std::optional<std::string> type;
  } cases[] = {
      {{{"Content-Type", "text/html"}}, "text/html"},
      {{{"content-type", "image/png"}, {"X-Other", "a"}, {"Content-Type", "text/css"}}, "text/css"},
      {{{"CONTENT-TYPE", "text/plain"}, {"Content-Type", "text/html\n"}}, "text/plain"},
      {{{"Content-Typed", "text/html"}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(response_content_type(SchemeResponse{200, c.headers, {}}), c.type);
}

}  // namespace
}  // namespace qovra
