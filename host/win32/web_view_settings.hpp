#pragma once
// The web view's settings, before the first navigation.

#include "base/error.hpp"
#include "host/win32/sdk/webview2.hpp"
#include "src/config/app_config.hpp"

namespace qovra::win32::webview {

// In this order: status bar off; default context menus on; zoom control
// off; developer tools off; browser accelerator keys off only when
// `accelerator_keys` is false; pinch zoom off where the runtime has it. The
// first four are checked.
Result<void> apply_settings(ICoreWebView2* web_view, bool accelerator_keys,
                            const std::optional<std::string>& user_agent);

}  // namespace qovra::win32::webview
