#pragma once
// The texts about the web page sandbox, in one place. "{1}" and "{2}" are
// filled in by fill_in(). Standard error stays in English; the window's
// texts are marked here and translated where they are shown.

#include <glib/gi18n-lib.h>

#include <string>
#include <string_view>

namespace qovra::gtk::sandbox_text {

// Standard error, after "QovraChat: ".
inline constexpr std::string_view kMissingLine =
    "the web page sandbox cannot start: {1} is missing (Debian package {2}); no page is shown until it is "
    "installed";
inline constexpr std::string_view kFailedLine =
    "the web page sandbox cannot start: bubblewrap failed: {1}; no page is shown until it can";
inline constexpr std::string_view kTurnedOffLine =
    "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS is set: web pages run without the sandbox, with access to "
    "your files";

// The window.
// TRANSLATORS: {1} is a Debian package's name ("bubblewrap"), {2} a program's path.
inline constexpr const char* kMissing =
    N_("QovraChat shows web pages only inside a sandbox that keeps them away from your files, and a part of "
       "that sandbox is not installed: {1} ({2}).");
// TRANSLATORS: {1} is a Debian package's name; "Try again" is the button below.
inline constexpr const char* kMissingRemedy =
    N_("Install it, for example with “sudo apt install {1}”, then choose Try again.");
// TRANSLATORS: {1} is the sandbox tool's own error message, in English.
inline constexpr const char* kFailed =
    N_("QovraChat shows web pages only inside a sandbox that keeps them away from your files, and that "
       "sandbox cannot start on this system: {1}");
// TRANSLATORS: "Try again" is the button below.
inline constexpr const char* kFailedRemedy =
    N_("This happens when the system does not let programs create user namespaces. Allow them, then choose "
       "Try again; the manual page qovra-chat(1) says how.");
// TRANSLATORS: the problem page's button that loads the page again.
inline constexpr const char* kTryAgain = N_("Try again");

// Fills each {1} with `first` and each {2} with `second`.
inline std::string fill_in(std::string_view text, std::string_view first, std::string_view second = {}) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    if (text.substr(at, 3) == "{1}") {
      out += first;
      at += 3;
    } else if (text.substr(at, 3) == "{2}") {
      out += second;
      at += 3;
    } else {
      out += text[at++];
    }
  }
  return out;
}

}  // namespace qovra::gtk::sandbox_text
