#pragma once
// The environment's options: the user interface language and the browser
// arguments. mingw-w64 cannot build the SDK's WRL-based options class, so
// this object is ours; it answers only ICoreWebView2EnvironmentOptions.

#include <optional>
#include <string>

#include "host/win32/com/com_ptr.hpp"
#include "host/win32/sdk/webview2.hpp"

namespace qovra::win32::webview {

// Used whenever no additional browser arguments are configured.
inline constexpr wchar_t kDefaultBrowserArguments[] =
    L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";

// The user's default user interface language as a locale name (neutral
// names allowed) in 32 wide characters; empty when it does not fit.
std::wstring user_interface_language();

// Exactly the configured arguments when there are any, else the default.
std::wstring browser_arguments(const std::optional<std::string>& configured);

// The runtime version the SDK was built for.
std::wstring target_browser_version();

ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options();

}  // namespace qovra::win32::webview
