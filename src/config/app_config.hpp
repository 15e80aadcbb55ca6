#pragma once
// The compiled-in configuration. Built once at start-up by build_app_config()
// and read-only afterwards, so every thread may read it without locking.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <boost/url/url.hpp>

#include "base/error.hpp"
#include "src/config/open_pattern.hpp"
#include "src/config/semver.hpp"

namespace qovra {

struct ProductInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
};

enum class Theme { Light, Dark };
enum class TitleBarStyle { Visible, Transparent, Overlay };

// A start address: a path relative to the application address, or absolute.
struct StartAddress {
  enum class Kind { Relative, Absolute } kind;
  std::string text;
};

struct WindowSettings {
  std::string label;
  StartAddress start_address;
  std::string title;
  double inner_width = 0;
  double inner_height = 0;
  std::optional<double> x, y;
  bool center = false;
  std::optional<double> min_width, min_height;
  std::optional<double> max_width, max_height;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool focus = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_top = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  std::optional<Theme> theme;
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;
  bool hidden_title = false;
  std::optional<std::string> tabbing_identifier;
  bool accept_first_mouse = false;
  bool file_drop = true;
  std::optional<std::string> user_agent;
  std::optional<std::string> additional_browser_args;
};

// One remote origin that may reach the bridge.
struct RemoteAccessEntry {
  std::optional<std::string> scheme;  // absent: any scheme
  std::string domain;                 // compared exactly
  std::vector<std::string> windows;   // window labels it applies to
  std::vector<std::string> plugins;   // plug-in names it admits
  bool enable_host_modules = false;   // admits the built-in command modules
};

// A policy text, or a map from directive name to its sources.
using ContentSecurityPolicy = std::variant<std::string, std::map<std::string, std::vector<std::string>>>;

struct SecuritySettings {
  std::optional<ContentSecurityPolicy> csp;
  std::optional<ContentSecurityPolicy> dev_csp;
  bool freeze_prototype = false;
  // Either a flag or a list of directive names.
  std::variant<bool, std::vector<std::string>> dangerous_disable_asset_csp_modification = false;
  std::vector<RemoteAccessEntry> remote_access;
  bool plain_http_local_scheme = false;
};

enum class BridgePattern { Brownfield, Isolation };

enum class WebviewInstallMode {
  Skip,
  DownloadBootstrapper,
  EmbedBootstrapper,
  OfflineInstaller,
  FixedRuntime
};

struct BundleSettings {
  std::string identifier;
  std::vector<std::string> icon_files;
  WebviewInstallMode webview_install_mode = WebviewInstallMode::DownloadBootstrapper;
  bool webview_install_silent = true;
  std::string fixed_runtime_path;  // only read with FixedRuntime
};

// An 8-bit straight-alpha RGBA image, rows top to bottom.
struct RgbaIcon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // width * height * 4 bytes, built into the program: a view, so that the
  // megabyte is not held twice.
  std::span<const std::uint8_t> rgba;
};

struct AppConfig {
  ProductInfo product;
  std::vector<WindowSettings> windows;
  boost::urls::url app_url;  // the application address
  SecuritySettings security;
  bool global_page_api = false;
  BridgePattern pattern = BridgePattern::Brownfield;
  BundleSettings bundle;
  RgbaIcon default_icon;
  std::optional<OpenPattern> open_pattern;  // none: every path may be opened
  std::vector<std::string> fs_allow_list;   // the file-system scope starts from this
};

// Builds the configuration from the compiled-in constants: parses the
// version and the application address, compiles the open pattern and loads
// the embedded icon. An error here is a start-up failure.
Result<std::shared_ptr<const AppConfig>> build_app_config();

// Resolves a window's start address against the application address.
Result<boost::urls::url> resolve_start_address(const AppConfig& config, const StartAddress& start);

}  // namespace qovra
