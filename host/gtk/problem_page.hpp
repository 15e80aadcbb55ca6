#pragma once
// The page a window shows instead of the engine's error text when its page
// cannot be shown: the product's name and icon, one sentence on what went
// wrong, and a "Try again" button. Built from an embedded HTML file.

#include <gio/gio.h>
#include <glib.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <optional>
#include <string>

namespace qovra::gtk {

struct ProblemPage {
  // One plain sentence; written into the page as text, never as markup.
  std::string sentence;
  // When the program tries again by itself, if it does.
  std::optional<std::chrono::seconds> next_try;
};

std::string problem_page_html(const ProblemPage& page);

// Whether the user needs to hear about a failed load of the top document.
// A load that turned into a download, was cancelled or replaced by another
// navigation, or was handed to a media plug-in is no failure.
bool is_load_failure(const GError* error);

// The sentence for a load that failed with `error`.
std::string unreachable_sentence(const GError* error);
// The sentence for a server whose certificate the engine refused.
std::string certificate_sentence(GTlsCertificateFlags errors);
// The sentence for a page whose web process kept ending, the last time
// for `reason`.
std::string crash_loop_sentence(WebKitWebProcessTerminationReason reason);

}  // namespace qovra::gtk
