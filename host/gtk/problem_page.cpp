#include "host/gtk/problem_page.hpp"

#include <webkit2/webkit2.h>

#include <array>
#include <map>
#include <string_view>
#include <utility>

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

// Ends `text` with a full stop unless it ends a sentence already.
std::string as_sentence_end(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
  if (text.empty() || (text.back() != '.' && text.back() != '!' && text.back() != '?')) text += '.';
  return text;
}

}  // namespace

std::string problem_page_html(const ProblemPage& page) {
  return fill(resources::html_gtk_problem_page,
              {{"ICON", icon_data_uri()},
               {"SENTENCE", escape_html(page.sentence)},
               {"SECONDS", page.next_try ? std::to_string(page.next_try->count()) : std::string()}});
}

bool is_load_failure(const GError* error) {
  if (error == nullptr) return true;
  if (error->domain == WEBKIT_NETWORK_ERROR) return error->code != WEBKIT_NETWORK_ERROR_CANCELLED;
  if (error->domain == WEBKIT_POLICY_ERROR)
    return error->code != WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE;
  if (error->domain == WEBKIT_PLUGIN_ERROR) return false;
  return true;
}

std::string unreachable_sentence(const GError* error) {
  std::string why = error != nullptr && error->message != nullptr && *error->message != '\0'
                        ? error->message
                        : "the connection failed";
  return as_sentence_end("QovraChat cannot reach its service right now: " + why);
}

std::string certificate_sentence(GTlsCertificateFlags errors) {
  static constexpr std::array<std::pair<GTlsCertificateFlags, const char*>, 7> kReasons{{
      {G_TLS_CERTIFICATE_UNKNOWN_CA, "it is not signed by an authority this computer trusts"},
      {G_TLS_CERTIFICATE_BAD_IDENTITY, "it was issued for another site"},
      {G_TLS_CERTIFICATE_EXPIRED, "it has expired"},
      {G_TLS_CERTIFICATE_NOT_ACTIVATED, "it is not valid yet"},
      {G_TLS_CERTIFICATE_REVOKED, "it has been revoked"},
      {G_TLS_CERTIFICATE_INSECURE, "it uses an insecure algorithm"},
      {G_TLS_CERTIFICATE_GENERIC_ERROR, "it could not be checked"},
  }};
  std::string why;
  for (const auto& [flag, text] : kReasons) {
    if ((errors & flag) == 0) continue;
    if (!why.empty()) why += ", and ";
    why += text;
  }
  if (why.empty()) why = "it could not be checked";
  return "QovraChat cannot reach its service safely: the server's certificate was refused because " + why +
         ".";
}

std::string crash_loop_sentence(const std::string& why) {
  return "QovraChat stopped reloading its service's page because the page's process " + why +
         " again and again.";
}

}  // namespace qovra::gtk
