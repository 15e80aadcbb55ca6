#include "host/gtk/problem_page.hpp"

#include <glib/gi18n-lib.h>
#include <webkit2/webkit2.h>

#include <array>
#include <map>
#include <string_view>
#include <utility>

#include "base/json.hpp"
#include "host/gtk/translations.hpp"
#include "resources/html_gtk_problem_page.hpp"
#include "resources/svg_product_icon.hpp"

namespace qovra::gtk {

namespace {

std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

const std::string& icon_data_uri() {
  static const std::string uri = [] {
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(resources::svg_product_icon.data()),
                                     resources::svg_product_icon.size());
    std::string out = std::string("data:image/svg+xml;base64,") + encoded;
    g_free(encoded);
    return out;
  }();
  return uri;
}

// Fills each @NAME@ of the template in one pass, so a value can never be
// read as another placeholder.
std::string fill(std::string_view page, const std::map<std::string_view, std::string>& values) {
  std::string out;
  out.reserve(page.size() + 4096);
  std::size_t at = 0;
  while (at < page.size()) {
    const auto open = page.find('@', at);
    const auto close = open == std::string_view::npos ? open : page.find('@', open + 1);
    if (close == std::string_view::npos) break;
    auto value = values.find(page.substr(open + 1, close - open - 1));
    if (value == values.end()) {
      out.append(page.substr(at, close - at));
      at = close;
      continue;
    }
    out.append(page.substr(at, open - at));
    out += value->second;
    at = close + 1;
  }
  out.append(page.substr(at));
  return out;
}

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Ends `text` with a full stop unless it ends a sentence already, in its
// own script or ours.
std::string as_sentence_end(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
  // TRANSLATORS: the full stop that ends a sentence.
  const std::string stop = C_("sentence end", ".");
  for (std::string_view end : {".", "!", "?", "\u3002", "\uff01", "\uff1f", "\u0964", "\u06d4"}) {
    if (ends_with(text, end)) return text;
  }
  if (!ends_with(text, stop)) text += stop;
  return text;
}

// The line under the sentence while the page waits to try again by
// itself, for each second left: [0] while trying, [n] with n seconds to go.
std::string countdown_texts(std::chrono::seconds wait) {
  Json texts = Json::array();
  for (long long left = 0; left <= wait.count(); ++left) {
    std::string text;
    if (left == 0) {
      text = _("Trying again…");
    } else {
      const auto n = static_cast<unsigned long>(left);
      text = printf_text(
          g_dngettext(GETTEXT_PACKAGE, "Trying again in %lu second, or as soon as the network is back.",
                      "Trying again in %lu seconds, or as soon as the network is back.", n),
          n);
    }
    texts.push_back(std::move(text));
  }
  return texts.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string problem_page_html(const ProblemPage& page) {
  return fill(resources::html_gtk_problem_page,
              {{"ICON", icon_data_uri()},
               // TRANSLATORS: the language tag of this translation ("de",
               // "pt-BR"), for the page's lang attribute.
               {"LANG", escape_html(C_("language tag", "en"))},
               {"SENTENCE", escape_html(page.sentence)},
               // TRANSLATORS: the problem page's button that loads the page again.
               {"TRY_AGAIN", escape_html(_("Try again"))},
               {"SECONDS", page.next_try ? std::to_string(page.next_try->count()) : std::string()},
               {"COUNTDOWN", page.next_try ? escape_html(countdown_texts(*page.next_try)) : std::string()}});
}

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
  return as_sentence_end(printf_text(_("QovraChat cannot reach its service right now: %s"), why.c_str()));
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
