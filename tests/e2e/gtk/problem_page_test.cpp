#include "host/gtk/problem_page.hpp"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

namespace qovra::gtk {
namespace {

TEST(ProblemPage, OnlyRealFailuresOfTheTopDocumentShowIt) {
  struct Case {
    GQuark domain;
    int code;
    bool shown;
  };
  const Case cases[] = {
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, false},  // replaced by another navigation
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE,
       false},  // a download
      {WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD, false},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, true},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, true},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT, true},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, true},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, true},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, true},
      {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, true},
  };
  for (const auto& c : cases) {
    GError* error = g_error_new_literal(c.domain, c.code, "x");
    EXPECT_EQ(is_load_failure(error), c.shown) << g_quark_to_string(c.domain) << " " << c.code;
    g_error_free(error);
  }
}

TEST(ProblemPage, TheEnginesTextIsShownAsTextAndNeverAsMarkup) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED,
                                      "Error resolving \"<img src=x onerror=alert(1)>\": @SECONDS@ & more");
  const std::string sentence = unreachable_sentence(error);
  g_error_free(error);
  EXPECT_EQ(sentence,
            "QovraChat cannot reach its service right now: Error resolving \"<img src=x onerror=alert(1)>\": "
            "@SECONDS@ & more.");
  const std::string html = problem_page_html({sentence, std::chrono::seconds(8)});
  EXPECT_NE(
      html.find("Error resolving &quot;&lt;img src=x onerror=alert(1)&gt;&quot;: @SECONDS@ &amp; more."),
      std::string::npos);
  EXPECT_EQ(html.find("<img src=x"), std::string::npos);
  EXPECT_NE(html.find("data-seconds=\"8\""), std::string::npos);
  EXPECT_NE(html.find("src=\"data:image/svg+xml;base64,"), std::string::npos) << "the product icon is inside";
  EXPECT_NE(problem_page_html({sentence, std::nullopt}).find("data-seconds=\"\""), std::string::npos)
      << "no countdown without an automatic retry";
}

TEST(ProblemPage, ACertificateErrorSaysWhyInWords) {
  EXPECT_EQ(
      certificate_sentence(
          static_cast<GTlsCertificateFlags>(G_TLS_CERTIFICATE_UNKNOWN_CA | G_TLS_CERTIFICATE_EXPIRED)),
      "QovraChat cannot reach its service safely: the server's certificate was refused because it is not "
      "signed by an authority this computer trusts, and it has expired.");
  EXPECT_EQ(
      certificate_sentence(static_cast<GTlsCertificateFlags>(0)),
      "QovraChat cannot reach its service safely: the server's certificate was refused because it could not "
      "be checked.");
}

}  // namespace
}  // namespace qovra::gtk
