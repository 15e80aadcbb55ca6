/*
 * Checks how a failed page load becomes the page the user sees. is_load_failure first decides
 * whether a GError counts as a failure at all. The error, or a set of certificate flags, is then
 * worded as one plain-text sentence, and problem_page_html puts that sentence and an optional
 * retry delay into the page. Escaping belongs to that last step, so the sentence itself still
 * holds raw characters. The language test changes the environment and the locale of the whole
 * process and has to put them back, because the other tests expect English.
 */
#include "host/gtk/problem_page.hpp"

#include <glib/gi18n-lib.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <clocale>
#include <cstdlib>

namespace qovra::gtk {
namespace {

TEST(ProblemPage, OnlyRealFailuresOfTheTopDocumentShowIt) {
  struct Case {
    // A code has meaning only within its domain, so each row gives both.
    GQuark domain;
    int code;
    bool shown;
  };
  // The domains are quarks obtained through function calls, so this table is filled at run time
  // and cannot be constexpr.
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
    // The domain's name and the code identify the failing row. EXPECT rather than ASSERT lets the
    // error be freed and the remaining rows run.
    EXPECT_EQ(is_load_failure(error), c.shown) << g_quark_to_string(c.domain) << " " << c.code;
    g_error_free(error);
  }
}

TEST(ProblemPage, TheEnginesTextIsShownAsTextAndNeverAsMarkup) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED,
                                      "Error resolving \"<img src=x onerror=alert(1)>\": @SECONDS@ & more");
  // The sentence is a string of its own, so the error can be freed before the sentence is used.
  const std::string sentence = unreachable_sentence(error);
  g_error_free(error);
  EXPECT_EQ(sentence,
            "QovraChat cannot reach its service right now: Error resolving \"<img src=x onerror=alert(1)>\": "
            "@SECONDS@ & more.");
  // The message contains @SECONDS@ on purpose: with a delay of 8 given, it must still come out as
  // those characters and not as a number.
  const std::string html = problem_page_html({sentence, std::chrono::seconds(8)});
  EXPECT_NE(
      html.find("Error resolving &quot;&lt;img src=x onerror=alert(1)&gt;&quot;: @SECONDS@ &amp; more."),
      std::string::npos);
  EXPECT_EQ(html.find("<img src=x"), std::string::npos);
  EXPECT_NE(html.find("data-seconds=\"8\""), std::string::npos);
  EXPECT_NE(html.find("src=\"data:image/svg+xml;base64,"), std::string::npos) << "the product icon is inside";
  // Without a delay the attribute stays in the page but is empty, which differs from a delay of 0.
  EXPECT_NE(problem_page_html({sentence, std::nullopt}).find("data-seconds=\"\""), std::string::npos)
      << "no countdown without an automatic retry";
}

TEST(ProblemPage, ACertificateErrorSaysWhyInWords) {
  // Each set bit adds a reason, and two reasons are joined with ", and". Or-ing the enumerators
  // gives an integer in C++, hence the cast.
  EXPECT_EQ(
      certificate_sentence(
          static_cast<GTlsCertificateFlags>(G_TLS_CERTIFICATE_UNKNOWN_CA | G_TLS_CERTIFICATE_EXPIRED)),
      "QovraChat cannot reach its service safely: the server's certificate was refused because it is not "
      "signed by an authority this computer trusts, and it has expired.");
  // With no bit set there is no reason to list, so a general one keeps the sentence whole.
  EXPECT_EQ(
      certificate_sentence(static_cast<GTlsCertificateFlags>(0)),
      "QovraChat cannot reach its service safely: the server's certificate was refused because it could not "
      "be checked.");
}

// The page in the user's language, from the build's catalogues: German
// under a German locale, Japanese full stops, English for a language
// without a catalogue.
TEST(ProblemPage, SpeaksTheUsersLanguage) {
  // A value inherited from the caller's environment would choose the catalogue ahead of the German
  // locale set next.
  unsetenv("LANGUAGE");
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
      << "no German locale: scripts/install-deps.sh generates it";
  bindtextdomain(GETTEXT_PACKAGE, QOVRA_TEST_LOCALEDIR);
  bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");

  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "Verbindungsaufbau abgelehnt");
  const std::string sentence = unreachable_sentence(error);
  EXPECT_EQ(sentence, "QovraChat kann seinen Dienst gerade nicht erreichen: Verbindungsaufbau abgelehnt.");
  const std::string html = problem_page_html({sentence, std::chrono::seconds(8)});
  // The delay is 8, yet the wording for 1 second and the one without a number are in the page too:
  // all the countdown's texts are translated when the page is built.
  for (const char* text : {"lang=\"de\"", ">Erneut versuchen</button>", "Neuer Versuch in 8 Sekunden oder",
                           "Neuer Versuch in 1 Sekunde oder", "Neuer Versuch …"})
    EXPECT_NE(html.find(text), std::string::npos) << text;
  EXPECT_EQ(
      certificate_sentence(
          static_cast<GTlsCertificateFlags>(G_TLS_CERTIFICATE_BAD_IDENTITY | G_TLS_CERTIFICATE_EXPIRED)),
      "QovraChat kann seinen Dienst nicht sicher erreichen: Das Zertifikat des Servers wurde abgelehnt, "
      "weil es für eine andere Website ausgestellt wurde und es abgelaufen ist.");
  // The engine's network process words this one in English whatever the
  // locale.
  GError* refused = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED,
                                        "Could not connect to 127.0.0.1: Connection refused");
  // Here the code decides: the message is dropped for a translated reason, whereas
  // G_IO_ERROR_FAILED above passes its message through.
  EXPECT_EQ(unreachable_sentence(refused),
            "QovraChat kann seinen Dienst gerade nicht erreichen: der Server hat die Verbindung abgelehnt.");
  g_error_free(refused);

  // LANGUAGE outranks the locale. The C library reads it again once the
  // locale changes, as at start-up.
  const auto with_language = [](const char* languages) {
    // The last argument, 1, overwrites, so the second call replaces "ja" with "sv".
    setenv("LANGUAGE", languages, 1);
    std::setlocale(LC_ALL, "C");
    std::setlocale(LC_ALL, "de_DE.UTF-8");
  };
  with_language("ja");
  EXPECT_EQ(unreachable_sentence(error),
            "QovraChat は現在サービスに接続できません: Verbindungsaufbau abgelehnt。");
  with_language("sv");
  EXPECT_EQ(unreachable_sentence(error),
            "QovraChat cannot reach its service right now: Verbindungsaufbau abgelehnt.")
      << "no Swedish catalogue: English";
  // The sentence passed in is still the German one from above; this checks the button, which is
  // translated anew on each call.
  EXPECT_NE(problem_page_html({sentence, std::nullopt}).find(">Try again</button>"), std::string::npos);
  g_error_free(error);
  unsetenv("LANGUAGE");
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace qovra::gtk
