/*
 * Pins the values that build_app_config() yields, then the rules by which addresses are parsed and
 * resolved. Tests of the built values get a configuration of their own through built(), while the
 * resolving tests fill in only app_url of a bare AppConfig, so the built values cannot affect
 * them. In a test build the application address can also come from an environment variable. That
 * is state of the whole process, so the test that sets it has to clear it again before another
 * test builds a configuration.
 */
#include "src/config/app_config.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "src/config/web_address.hpp"

namespace qovra {
namespace {

// Callers keep the returned pointer in a local, because they take references into the
// configuration (`main`, `icon`) that must not outlive it. The text after << is evaluated only
// when the check fails, so error() is asked only of a failed result.
std::shared_ptr<const AppConfig> built() {
  auto config = build_app_config();
  EXPECT_TRUE(config) << config.error().describe();
  return *config;
}

TEST(AppConfig, HoldsTheProductAndTheOneMainWindow) {
  const auto config = built();
  EXPECT_EQ(config->product.name, "QovraChat");
  EXPECT_EQ(config->product.version.to_string(), "1.0.1");
  EXPECT_EQ(config->product.authors, "you");
  // Only the length is pinned here: another text of 83 bytes would pass as well.
  EXPECT_EQ(config->product.description.size(), 83u);

  // An ASSERT, since windows[0] is read next and an empty list has to end the test first.
  ASSERT_EQ(config->windows.size(), 1u);
  const WindowSettings& main = config->windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.start_address.kind, StartAddress::Kind::Relative);
  EXPECT_EQ(main.start_address.text, "index.html");
  EXPECT_EQ(main.title, "QovraChat");
  EXPECT_EQ(main.inner_width, 1280.0);
  EXPECT_EQ(main.inner_height, 800.0);
  // The fields are joined into one condition, so a failure shows the whole expression and not
  // which field differs.
  EXPECT_FALSE(main.x || main.y || main.min_width || main.max_width || main.theme || main.user_agent);
  EXPECT_TRUE(main.resizable && main.maximizable && main.minimizable && main.closable);
  EXPECT_TRUE(main.focus && main.visible && main.decorations && main.file_drop);
  EXPECT_FALSE(main.center || main.fullscreen || main.transparent || main.maximized || main.always_on_top ||
               main.content_protected || main.skip_taskbar || main.accept_first_mouse);
}

TEST(AppConfig, HoldsTheSecurityBundleAndPageScriptSettings) {
  const auto config = built();
  EXPECT_TRUE(config->security.remote_access.empty());
  EXPECT_FALSE(config->security.csp);
  EXPECT_FALSE(config->security.freeze_prototype);
  EXPECT_FALSE(config->security.plain_http_local_scheme);
  EXPECT_FALSE(config->global_page_api);
  EXPECT_EQ(config->pattern, BridgePattern::Brownfield);
  EXPECT_EQ(config->bundle.identifier, "ai.qovra.chat-desktop");
  EXPECT_EQ(config->bundle.identifier.size(), 21u);
  EXPECT_EQ(config->bundle.icon_files, std::vector<std::string>{"icons/QovraChat.ico"});
  EXPECT_EQ(config->bundle.webview_install_mode, WebviewInstallMode::DownloadBootstrapper);
  EXPECT_TRUE(config->bundle.webview_install_silent);
  EXPECT_TRUE(config->fs_allow_list.empty());
  // The next line goes through open_pattern, so a missing one has to end the test here.
  ASSERT_TRUE(config->open_pattern);
  EXPECT_TRUE(config->open_pattern->matches("mailto:ab"));
}

TEST(AppConfig, TheMainWindowOpensTheApplicationAddressItself) {
  const auto config = built();
  EXPECT_TRUE(config->app_url.has_scheme() && config->app_url.has_authority());
  EXPECT_EQ(config->app_url.encoded_path(), "/");
  // The window asks for the relative "index.html", yet the result must equal app_url character for
  // character.
  const auto start = resolve_start_address(*config, config->windows[0].start_address);
  ASSERT_TRUE(start) << start.error().describe();
  EXPECT_EQ(std::string(start->buffer()), std::string(config->app_url.buffer())) << "no index.html appended";
}

#ifdef QOVRA_TEST_BUILD
// An empty address removes the variable on either platform. The last argument of setenv, 1, lets a
// second address replace the first, which the test below needs because it names two in a row.
void name_address(const char* address) {
#ifdef _WIN32
  _putenv_s("QOVRA_TEST_APP_ADDRESS", address);  // "" removes it
#else
  *address ? setenv("QOVRA_TEST_APP_ADDRESS", address, 1) : unsetenv("QOVRA_TEST_APP_ADDRESS");
#endif
}

// A test build takes the address its test names, and a bad one is a
// start-up failure, not a silent fallback.
TEST(AppConfig, ATestBuildServesTheAddressItsTestNames) {
  name_address("http://127.0.0.1:23456/");
  auto named = build_app_config();
  name_address("not an address");
  auto bad = build_app_config();
  // Cleared before the first ASSERT: a failing ASSERT returns from the test at once and would
  // leave the bad address set for later tests in this process.
  name_address("");
  ASSERT_TRUE(named) << named.error().describe();
  EXPECT_EQ(std::string((*named)->app_url.buffer()), "http://127.0.0.1:23456/");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "invalid application address");
}
#endif

TEST(AppConfig, TheDefaultIconIsStraightAlphaRgbaOfTheBlueHexagon) {
  const auto config = built();
  const RgbaIcon& icon = config->default_icon;
  ASSERT_EQ(icon.width, 500u);
  ASSERT_EQ(icon.height, 500u);
  // Four bytes per pixel: 500 * 500 * 4 = 1,000,000. The size has to hold before pixel() is used,
  // as it indexes the bytes without a check of its own.
  ASSERT_EQ(icon.rgba.size(), 1'000'000u);
  const auto pixel = [&icon](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &icon.rgba[(y * icon.width + x) * 4];
    // Widened to int so that failure messages print numbers; a uint8_t would be streamed as a
    // character.
    return std::array<int, 4>{p[0], p[1], p[2], p[3]};
  };

  EXPECT_EQ(pixel(0, 0)[3], 0) << "the corners are outside the hexagon";
  EXPECT_EQ(pixel(499, 499)[3], 0);
  const auto centre = pixel(250, 250);
  EXPECT_EQ(centre[3], 255);
  // Compares channels with a margin of 40 instead of naming an exact colour, so a slight change of
  // shade still passes.
  EXPECT_GT(centre[2], centre[0] + 40) << "blue";
  EXPECT_GT(centre[2], centre[1] + 40);
  const auto body = pixel(60, 250);  // inside the hexagon, left of the head
  EXPECT_EQ(body[3], 255);
  EXPECT_GT(body[2], 180);

  // Straight alpha keeps the colour of a half-covered edge pixel; a
  // premultiplied one would be darkened by its coverage.
  int edge_pixels = 0;
  // Scans a whole row near the bottom, where the outline crosses it, for pixels with alpha 1 to
  // 127. A premultiplied channel is never above its alpha, so its blue would be at most 127 and
  // fail the limit of 150.
  for (std::uint32_t x = 0; x < icon.width; ++x) {
    const auto p = pixel(x, 470);
    if (p[3] > 0 && p[3] < 128) {
      ++edge_pixels;
      EXPECT_GT(p[2], 150) << "x " << x << " alpha " << p[3];
    }
  }
  // Without this, a row that has no half-covered pixel would pass with nothing checked.
  EXPECT_GT(edge_pixels, 0);
}

struct Resolution {
  StartAddress start;
  std::string expected;
};

// Only the exact text "index.html" stands for the application address; "/index.html" and
// "./index.html" resolve like other paths. "a/../../b/./c/.." goes step by step: a is undone, the
// second climb is dropped at the root, b stays, and c is undone, which leaves "/b/".
// "//Other.Example:443" replaces the host but takes https from the base, so its port is the
// default one and disappears.
TEST(ResolveStartAddress, ResolvesRelativeReferencesAgainstTheApplicationAddress) {
  AppConfig config;
  config.app_url = *parse_web_address("https://chat.qovra.ai/");
  const Resolution cases[] = {
      {{StartAddress::Kind::Relative, "index.html"}, "https://chat.qovra.ai/"},
      {{StartAddress::Kind::Relative, "chat"}, "https://chat.qovra.ai/chat"},
      {{StartAddress::Kind::Relative, "a/b.html?x=1#top"}, "https://chat.qovra.ai/a/b.html?x=1#top"},
      {{StartAddress::Kind::Relative, "/index.html"}, "https://chat.qovra.ai/index.html"},
      {{StartAddress::Kind::Relative, "./index.html"}, "https://chat.qovra.ai/index.html"},
      {{StartAddress::Kind::Relative, "../../up"}, "https://chat.qovra.ai/up"},
      {{StartAddress::Kind::Relative, "a/../../b/./c/.."}, "https://chat.qovra.ai/b/"},
      {{StartAddress::Kind::Relative, "//Other.Example:443"}, "https://other.example/"},
      {{StartAddress::Kind::Absolute, "https://example.com/start?q"}, "https://example.com/start?q"},
      {{StartAddress::Kind::Absolute, "HTTPS://Example.COM:443"}, "https://example.com/"},
  };
  for (const Resolution& c : cases) {
    const auto resolved = resolve_start_address(config, c.start);
    ASSERT_TRUE(resolved) << c.start.text << ": " << resolved.error().describe();
    EXPECT_EQ(std::string(resolved->buffer()), c.expected) << c.start.text;
  }

  // With a base below the root, "index.html" still gives the base itself and not /app/index.html.
  config.app_url = *parse_web_address("https://chat.qovra.ai/app/");
  const auto index = resolve_start_address(config, {StartAddress::Kind::Relative, "index.html"});
  ASSERT_TRUE(index);
  EXPECT_EQ(std::string(index->buffer()), "https://chat.qovra.ai/app/") << "index.html is never appended";
}

// The kind decides how the text is read: "chat" is an error as an absolute address, for want of a
// scheme, but a valid path as a relative one in the table above.
TEST(ResolveStartAddress, MalformedAddressesAreErrors) {
  AppConfig config;
  config.app_url = *parse_web_address("https://chat.qovra.ai/");
  EXPECT_FALSE(resolve_start_address(config, {StartAddress::Kind::Relative, "a b"}));
  EXPECT_FALSE(resolve_start_address(config, {StartAddress::Kind::Relative, "%zz"}));
  EXPECT_FALSE(resolve_start_address(config, {StartAddress::Kind::Absolute, "chat"}));
  EXPECT_FALSE(resolve_start_address(config, {StartAddress::Kind::Absolute, "https://"}));
}

// Scheme and host become lower case while the path keeps its case. A port is dropped when it is
// empty or the scheme's default (443 for https, 80 for http), and a missing path becomes "/". The
// data address has no host and stays as it is.
TEST(WebAddress, ReadsAddressesAsABrowserDoes) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://chat.qovra.ai/", "https://chat.qovra.ai/"},
      {"https://chat.qovra.ai", "https://chat.qovra.ai/"},
      {"HTTPS://Chat.Qovra.AI/Path", "https://chat.qovra.ai/Path"},
      {"https://chat.qovra.ai:443/", "https://chat.qovra.ai/"},
      {"http://127.0.0.1:80/", "http://127.0.0.1/"},
      {"http://127.0.0.1:18765/", "http://127.0.0.1:18765/"},
      {"https://[::1]:8443/x?y#z", "https://[::1]:8443/x?y#z"},
      {"https://host:/", "https://host/"},
      {"data:text/html,hi", "data:text/html,hi"},
  };
  for (const auto& [text, expected] : cases) {
    const auto url = parse_web_address(text);
    ASSERT_TRUE(url) << text << ": " << url.error().describe();
    EXPECT_EQ(std::string(url->buffer()), expected);
  }
  // Among the refused texts, 65536 is one above the highest port, a leading blank is not trimmed,
  // and "%mp" is no percent escape.
  for (const char* text : {"", "chat.qovra.ai", "/index.html", "https://", "https:///x", "https://a b/",
                           " https://chat.qovra.ai/", "https://host:65536/", "https://exa%mple/"}) {
    const auto url = parse_web_address(text);
    ASSERT_FALSE(url) << text << " parsed as " << url->buffer();
    // The error quotes the input unchanged between backquotes, so the empty text gives a bare pair
    // of them.
    EXPECT_EQ(url.error().text(), "invalid address `" + std::string(text) + "`");
  }
}

// The base's last segment, c, goes first, which leaves /a/b/. Of the four climbs in
// "../../../../x" two remove b and a, and the other two are dropped at the root. The base's query
// and fragment are not carried over.
TEST(WebAddress, ResolvingDropsClimbsAboveTheRootWithoutCorruptingThePath) {
  const auto base = *parse_web_address("https://chat.qovra.ai/a/b/c?q#f");
  const std::pair<const char*, const char*> cases[] = {
      {"../../../../x", "https://chat.qovra.ai/x"},
      {"/../..", "https://chat.qovra.ai/"},
  };
  for (const auto& [text, expected] : cases) {
    const auto url = resolve_web_address(base, text);
    ASSERT_TRUE(url) << text << ": " << url.error().describe();
    EXPECT_EQ(std::string(url->buffer()), expected) << text;
  }
  // No host, and a path that must keep its "/." guard while ".." goes.
  EXPECT_FALSE(resolve_web_address(base, "HTTPS:/.//./../.."));
  // The reference has a scheme of its own, so nothing is taken from the base. Its path starts with
  // two slashes once the dots are gone; without the guard, "//oB:443t" would read as a host with a
  // malformed port.
  const auto other = resolve_web_address(base, "HTS:/.//./../.././/oB:443t");
  ASSERT_TRUE(other) << other.error().describe();
  const auto again = parse_web_address(other->buffer());
  ASSERT_TRUE(again) << other->buffer();
  // The exact text is left open. What counts is that reading the result again gives the same
  // address.
  EXPECT_EQ(again->buffer(), other->buffer());
}

}  // namespace
}  // namespace qovra
