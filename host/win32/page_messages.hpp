#pragma once
// Reading what the top-level document posted.

#include <optional>
#include <string>

#include "host/win32/sdk/webview2.hpp"

namespace qovra::win32::webview {

// The posted text in UTF-8, or none for a message that is not a string
// (dropped; never read as JSON instead).
std::optional<std::string> posted_text(ICoreWebView2WebMessageReceivedEventArgs* args);

}  // namespace qovra::win32::webview
