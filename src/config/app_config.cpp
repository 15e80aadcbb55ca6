/*
 * Assembles the program's fixed settings and works out the address a window opens first. The
 * values that need parsing or checking are handled one after another, and the first failure is
 * returned with its cause, so no half-filled configuration gets out. The parsed application
 * address then serves resolve_start_address() as the base for relative start texts, while absolute
 * ones ignore it.
 */
#include "src/config/app_config.hpp"

#include <cstdlib>

#include "resources/default_icon_rgba.hpp"
#include "src/config/web_address.hpp"

namespace qovra {
namespace {

constexpr std::string_view kVersion = "1.0.1";
constexpr std::string_view kAppUrl = QOVRA_APP_URL;
// At least one word character must follow the prefix, and one more character of some kind after
// that: "tel:12" matches, as `\w+` gives the "2" back to `.+`, but "tel:1" and "tel:+49" do not.
constexpr std::string_view kOpenPattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";
constexpr std::uint32_t kIconSide = 500;

// A test build serves the address its test names, so that suites of two
// checkouts on one machine never share a port. Release builds have no such
// door.
std::string_view app_url_text() {
#ifdef QOVRA_TEST_BUILD
  // A variable set to an empty text counts as unset. The returned view points into the
  // environment, so it has to be parsed before the variable changes, as build_app_config() does at
  // once.
  if (const char* address = std::getenv("QOVRA_TEST_APP_ADDRESS"); address != nullptr && *address != '\0')
    return address;
#endif
  return kAppUrl;
}

// The start text has to stay exactly "index.html" for the window to open the application address
// as it is; resolve_start_address() compares for that very text.
WindowSettings main_window() {
  return WindowSettings{
      .label = "main",
      .start_address = {StartAddress::Kind::Relative, "index.html"},
      .title = "QovraChat",
      .inner_width = 1280.0,
      .inner_height = 800.0,
      .x = std::nullopt,
      .y = std::nullopt,
      .center = false,
      .min_width = std::nullopt,
      .min_height = std::nullopt,
      .max_width = std::nullopt,
      .max_height = std::nullopt,
      .resizable = true,
      .maximizable = true,
      .minimizable = true,
      .closable = true,
      .fullscreen = false,
      .focus = true,
      .transparent = false,
      .maximized = false,
      .visible = true,
      .decorations = true,
      .always_on_top = false,
      .content_protected = false,
      .skip_taskbar = false,
      .theme = std::nullopt,
      .title_bar_style = TitleBarStyle::Visible,
      .hidden_title = false,
      .tabbing_identifier = std::nullopt,
      .accept_first_mouse = false,
      .file_drop = true,
      .user_agent = std::nullopt,
      .additional_browser_args = std::nullopt,
  };
}

Result<RgbaIcon> default_icon() {
  const std::string_view bytes = resources::default_icon_rgba;
  // 500 * 500 pixels of 4 bytes make 1,000,000 bytes. WindowIcon::create() refuses an image whose
  // length does not fit its sides, so a mismatch is caught here, at start-up.
  if (bytes.size() != std::size_t{kIconSide} * kIconSide * 4) {
    return fail("the embedded window icon has " + std::to_string(bytes.size()) + " bytes, not " +
                std::to_string(std::size_t{kIconSide} * kIconSide * 4));
  }
  // Copies of this icon share the embedded bytes, as the span holds only a pointer and a length.
  return RgbaIcon{kIconSide, kIconSide, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}};
}

}  // namespace

Result<std::shared_ptr<const AppConfig>> build_app_config() {
  auto version = SemVer::parse(kVersion);
  if (!version) return fail("invalid product version", std::move(version).error());
  auto app_url = parse_web_address(app_url_text());
  if (!app_url) return fail("invalid application address", std::move(app_url).error());
  auto open_pattern = OpenPattern::compile(std::string(kOpenPattern));
  if (!open_pattern) return fail("invalid open pattern", std::move(open_pattern).error());
  auto icon = default_icon();
  if (!icon) return fail("invalid default window icon", std::move(icon).error());

  // No error is returned from here on: each result moved from below was checked above and holds a
  // value.
  auto config = std::make_shared<AppConfig>();
  config->product = ProductInfo{
      .name = "QovraChat",
      .version = std::move(*version),
      .authors = "you",
      .description = "QOVRA人工智能聊天绘画机器人 - 终身学习者的超级生产力工具！",
  };
  config->windows = {main_window()};
  config->app_url = std::move(*app_url);
  config->security = SecuritySettings{
      .csp = std::nullopt,
      .dev_csp = std::nullopt,
      .freeze_prototype = false,
      .dangerous_disable_asset_csp_modification = false,
      .remote_access = {},
      .plain_http_local_scheme = false,
  };
  config->global_page_api = false;
  config->pattern = BridgePattern::Brownfield;
  config->bundle = BundleSettings{
      .identifier = "ai.qovra.chat-desktop",
      .icon_files = {"icons/QovraChat.ico"},
      .webview_install_mode = WebviewInstallMode::DownloadBootstrapper,
      .webview_install_silent = true,
      .fixed_runtime_path = {},
  };
  config->default_icon = std::move(*icon);
  // Must be set, because an empty `open_pattern` means that every path may be opened.
  config->open_pattern = std::move(*open_pattern);
  config->fs_allow_list = {};
  return std::shared_ptr<const AppConfig>(std::move(config));
}

Result<boost::urls::url> resolve_start_address(const AppConfig& config, const StartAddress& start) {
  if (start.kind == StartAddress::Kind::Absolute) {
    auto address = parse_web_address(start.text);
    if (!address) return fail("invalid start address", std::move(address).error());
    return std::move(*address);
  }
  // "index.html" names the application address itself, which is never
  // extended by it.
  if (start.text == "index.html") return config.app_url;

  // Reached by other relative texts, including near matches such as "./index.html" or
  // "index.html?x=1", which are resolved against the application address.
  auto resolved = resolve_web_address(config.app_url, start.text);
  if (!resolved) return fail("invalid start address", std::move(resolved).error());
  return std::move(*resolved);
}

}  // namespace qovra
