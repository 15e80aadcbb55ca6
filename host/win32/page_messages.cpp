/*
 * Extracts a posted string from a web message event; null arguments and a failed string read both
 * give no value.
 */
#include "host/win32/page_messages.hpp"

#include "host/win32/com/co_task.hpp"
#include "host/win32/com/utf16.hpp"

namespace qovra::win32::webview {

std::optional<std::string> posted_text(ICoreWebView2WebMessageReceivedEventArgs* args) {
  CoTaskString text;
  if (args == nullptr || FAILED(args->TryGetWebMessageAsString(out_string(text)))) return std::nullopt;
  return utf16_to_utf8(view(text));
}

}  // namespace qovra::win32::webview
