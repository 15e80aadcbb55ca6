#pragma once
// The problem page (host/problem_page.hpp) with this platform's texts, and
// the sentences for what the engine reports.

#include <gio/gio.h>
#include <glib.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <optional>
#include <string>

#include "host/problem_page.hpp"

namespace qovra::gtk {

using qovra::ProblemPage;

// The portable page in the user's language, from the catalogues.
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
