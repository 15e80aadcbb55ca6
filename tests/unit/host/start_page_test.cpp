/*
 * Checks how a configured start address becomes either an address to load, HTML to show or
 * nothing. Each row goes through start_page with one registered custom scheme, and both the kind
 * and the text of the result are compared.
 */
#include "host/start_page.hpp"

#include <gtest/gtest.h>

namespace qovra {
namespace {

TEST(StartPage, CustomSchemesTravelInTheTransportFormAndDataShowsItsText) {
  const std::vector<SchemeHandler> schemes{make_local_app_handler("https://host.localhost")};
  const struct {
    std::string start;
    std::string transport;
    StartPage::Kind kind;
    std::string text;
  } cases[] = {
      {"https://chat.qovra.ai/", "https", StartPage::Kind::Address, "https://chat.qovra.ai/"},
      {"http://127.0.0.1:18765/", "https", StartPage::Kind::Address, "http://127.0.0.1:18765/"},
      {"host://localhost/", "https", StartPage::Kind::Address, "https://host.localhost/"},
      {"host://localhost/", "http", StartPage::Kind::Address, "http://host.localhost/"},
      // Every occurrence, as in a query naming another local address.
      {"host://localhost/a?next=host://localhost/b", "https", StartPage::Kind::Address,
       "https://host.localhost/a?next=https://host.localhost/b"},
      // An address of another scheme is left alone, even when it names ours.
      {"https://x.example/?u=host://localhost/", "https", StartPage::Kind::Address,
       "https://x.example/?u=host://localhost/"},
      {"data:text/html,<p>hi, there</p>", "https", StartPage::Kind::Html, "<p>hi, there</p>"},
      {"data:text/html;base64", "https", StartPage::Kind::Nothing, ""},
      {"about:blank", "https", StartPage::Kind::Nothing, ""},
  };
  // The data row with a comma yields what follows the first one, so the comma inside "hi, there"
  // survives. The row without a comma has no content and yields Nothing.
  for (const auto& c : cases) {
    const StartPage page = start_page(c.start, schemes, c.transport);
    EXPECT_EQ(page.kind, c.kind) << c.start;
    EXPECT_EQ(page.text, c.text) << c.start;
  }
}

}  // namespace
}  // namespace qovra
