#pragma once
// The guard in front of every script the host gives the page, so that only
// the main window's top-level document runs it: no frame, no pop-up.

#include <string>
#include <string_view>

namespace qovra {

// `script` behind the guard, which throws where the script must not run.
// The guard looks for navigator.mediaCapabilities: Chromium always has it;
// WebKitGTK has it where the layer switches it on, in its main view only.
std::string top_document_only(std::string_view script);

}  // namespace qovra
