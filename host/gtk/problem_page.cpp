#include "host/gtk/problem_page.hpp"

#include <glib/gi18n-lib.h>
#include <webkit2/webkit2.h>

#include <array>
#include <utility>

#include "host/gtk/translations.hpp"

namespace qovra::gtk {

namespace {

// Ends `text` with a full stop unless it ends a sentence already.
std::string sentence_end(std::string text) {
  // TRANSLATORS: the full stop that ends a sentence.
  return as_sentence_end(std::move(text), C_("sentence end", "."));
}

ProblemPageTexts texts() {
  return {
      // TRANSLATORS: the language tag of this translation ("de",
      // "pt-BR"), for the page's lang attribute.
      C_("language tag", "en"),
      // TRANSLATORS: the problem page's button that loads the page again.
      _("Try again"),
      _("Trying again…"),
      [](unsigned long n) {
        return printf_text(
            g_dngettext(GETTEXT_PACKAGE, "Trying again in %lu second, or as soon as the network is back.",
                        "Trying again in %lu seconds, or as soon as the network is back.", n),
            n);
      },
  };
}

}  // namespace

std::string problem_page_html(const ProblemPage& page) { return qovra::problem_page_html(page, texts()); }

bool is_load_failure(const GError* error) {
  if (error == nullptr) return true;
  if (error->domain == WEBKIT_NETWORK_ERROR) return error->code != WEBKIT_NETWORK_ERROR_CANCELLED;
  if (error->domain == WEBKIT_POLICY_ERROR)
    return error->code != WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE;
  if (error->domain == WEBKIT_PLUGIN_ERROR) return false;
  return true;
}

namespace {

// The engine's network process words its errors in English whatever the
// user's language, so the failures everyone meets get words of our own.
const char* known_reason(const GError* error) {
  if (error == nullptr) return nullptr;
  struct Reason {
    GQuark domain;
    int code;
    const char* text;
  };
  const Reason reasons[] = {
      // TRANSLATORS: why the service cannot be reached, each completing
      // "QovraChat cannot reach its service right now: …".
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, N_("the server refused the connection")},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, N_("the server did not answer in time")},
      {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, N_("the network cannot reach the server")},
      {G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, N_("the network cannot reach the server")},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, N_("the server's address cannot be found")},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, N_("the server's address cannot be found")},
  };
  for (const Reason& reason : reasons)
    if (error->domain == reason.domain && error->code == reason.code) return _(reason.text);
  return nullptr;
}

}  // namespace

std::string unreachable_sentence(const GError* error) {
  // Else the engine's own words.
  const char* known = known_reason(error);
  std::string why = known != nullptr ? known
                    : error != nullptr && error->message != nullptr && *error->message != '\0'
                        ? error->message
                        : _("the connection failed");
  // TRANSLATORS: %s is the engine's reason, "Could not connect: Connection refused".
  return sentence_end(printf_text(_("QovraChat cannot reach its service right now: %s"), why.c_str()));
}

std::string certificate_sentence(GTlsCertificateFlags errors) {
  static constexpr std::array<std::pair<GTlsCertificateFlags, const char*>, 7> kReasons{{
      // TRANSLATORS: the reasons a certificate was refused, each completing
      // "the server's certificate was refused because …".
      {G_TLS_CERTIFICATE_UNKNOWN_CA, N_("it is not signed by an authority this computer trusts")},
      {G_TLS_CERTIFICATE_BAD_IDENTITY, N_("it was issued for another site")},
      {G_TLS_CERTIFICATE_EXPIRED, N_("it has expired")},
      {G_TLS_CERTIFICATE_NOT_ACTIVATED, N_("it is not valid yet")},
      {G_TLS_CERTIFICATE_REVOKED, N_("it has been revoked")},
      {G_TLS_CERTIFICATE_INSECURE, N_("it uses an insecure algorithm")},
      {G_TLS_CERTIFICATE_GENERIC_ERROR, N_("it could not be checked")},
  }};
  std::string why;
  for (const auto& [flag, text] : kReasons) {
    if ((errors & flag) == 0) continue;
    // TRANSLATORS: joins two reasons a certificate was refused.
    if (!why.empty()) why += _(", and ");
    why += _(text);
  }
  if (why.empty()) why = _("it could not be checked");
  return printf_text(
      // TRANSLATORS: %s is one or more reasons, "it has expired".
      _("QovraChat cannot reach its service safely: the server's certificate was refused because %s."),
      why.c_str());
}

std::string crash_loop_sentence(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return _(
          "QovraChat stopped reloading its service's page because the page's process crashed again and "
          "again.");
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return _(
          "QovraChat stopped reloading its service's page because the page's process ran out of memory "
          "again and again.");
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return _(
          "QovraChat stopped reloading its service's page because the page's process was ended again and "
          "again.");
  }
  return _(
      "QovraChat stopped reloading its service's page because the page's process ended again and again.");
}

}  // namespace qovra::gtk
