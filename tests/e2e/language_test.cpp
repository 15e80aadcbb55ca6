// The program in the user's language: its own windows follow the locale,
// the service and the page are told the user's languages, and the bridge's
// fixed texts stay byte for byte the same in every language.

#include <cstdlib>
#include <regex>
#include <thread>

#include "support/e2e_test.hpp"
#include "support/screen.hpp"
#include "support/screenshot.hpp"

namespace qovra::e2e {
namespace {

const Environment kGerman = {{"LANG", "de_DE.UTF-8"}};

class LanguageTest : public E2eTest {
 protected:
  // The Accept-Language header of the last request for the page.
  std::string accept_language() {
    std::string header = "(no request)";
    for (const auto& request : app_server_->requests())
      if (request.path == "/") header = request.accept_language;
    return header;
  }

  void screenshot(const char* name) {
    if (const char* shots = std::getenv("QOVRA_E2E_SCREENSHOTS"))
      save_screenshot(std::filesystem::path(shots) / name);
  }
};

TEST_F(LanguageTest, TheServiceAndThePageGetTheUsersLanguagesAndTheBridgeKeepsItsTexts) {
  struct Case {
    const char* lang;
    std::string first;  // the page sees the first language alone
    std::string header;
  };
  const std::string english = expected().c_locale_language;
  const Case cases[] = {
      {"de_DE.UTF-8", "de-DE", "de-DE"},
      {"C.UTF-8", english, english},
      {"C", english, english},
  };
  Json first_bridge;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    launch("languages.html", {{"LANG", c.lang}});
    Json seen = report("languages");
    EXPECT_EQ(seen["languages"], Json::array({c.first})) << seen;
    EXPECT_EQ(seen["language"], c.first) << seen;
    EXPECT_EQ(seen["intl"], c.first) << "the page's Intl follows too: " << seen;
    const std::string header = accept_language();
    EXPECT_TRUE(header.starts_with(c.header)) << header;
    EXPECT_TRUE(std::regex_match(header, std::regex("[a-z]{2,3}(-[A-Z]{2})?(;q=[01](\\.[0-9]+)?)?"
                                                    "(, ?[a-z]{2,3}(-[A-Z]{2})?(;q=[01](\\.[0-9]+)?)?)*")))
        << "a list of language tags: " << header;

    Json bridge = report("bridge");
    bridge.erase("listenId");  // a fresh random number each time
    if (first_bridge.is_null())
      first_bridge = bridge;
    else
      EXPECT_EQ(bridge, first_bridge) << "the bridge's texts are the same in every language";
    close_and_expect_exit();
  }
}

TEST_F(LanguageTest, ThePermissionDialogIsGermanUnderAGermanLocaleAndEnglishWithoutACatalogue) {
  launch("permission_location.html", kGerman);
  auto dialog = x_->wait_window(app_->pid(), "Berechtigungsanfrage", 30s);
  ASSERT_TRUE(dialog) << app_->output();
  screenshot("permission-dialog-de.png");
  // "_Erlauben": the German mnemonic answers it.
  x_->focus(*dialog);
  settled(*dialog);  // keys that come before its buttons are drawn find none
  AppProcess xdotool("/usr/bin/xdotool", environment(), {"key", "--clearmodifiers", "alt+e"});
  EXPECT_EQ(xdotool.wait_exit(10s), 0) << xdotool.output();
  EXPECT_EQ(report("location")["ok"], true);
  close_and_expect_exit();

  // A language QovraChat has no catalogue for: English, not the next best.
  std::filesystem::remove_all(data_home_);
  launch("permission_location.html", {{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "sv"}});
  dialog = x_->wait_window(app_->pid(), "Permission request", 30s);
  ASSERT_TRUE(dialog) << app_->output();
  x_->focus(*dialog);
  settled(*dialog);
  AppProcess english("/usr/bin/xdotool", environment(), {"key", "--clearmodifiers", "alt+a"});
  EXPECT_EQ(english.wait_exit(10s), 0) << english.output();
  EXPECT_EQ(report("location")["ok"], true);
  close_and_expect_exit();
}

// A catalogue's texts are format strings: only the build's and the
// installation's own folders are read, never one beside a copy of the
// program. (This machine has no QovraChat installed below the configured
// prefix.)
TEST_F(LanguageTest, ACopiedProgramReadsNoCatalogueBesideIt) {
  const auto copy = root_ / "copy";
  for (const auto& folder :
       {copy / "locale" / "de" / "LC_MESSAGES", copy / "share" / "locale" / "de" / "LC_MESSAGES"}) {
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(
        std::filesystem::path(QOVRA_E2E_LOCALEDIR) / "de" / "LC_MESSAGES" / "qovra-chat.mo",
        folder / "qovra-chat.mo");
  }
  std::filesystem::create_directories(copy / "bin");
  std::filesystem::copy_file(QOVRA_E2E_APP, copy / "bin" / "qovra-chat");
  std::filesystem::copy_file(QOVRA_E2E_APP, copy / "qovra-chat");
  for (const auto& program : {copy / "bin" / "qovra-chat", copy / "qovra-chat"}) {
    SCOPED_TRACE(program);
    std::filesystem::remove_all(data_home_);
    program_ = program;
    launch("permission_location.html", kGerman);
    EXPECT_TRUE(x_->wait_window(app_->pid(), "Permission request", 30s)) << app_->output();
    app_.reset();
  }
}

TEST_F(LanguageTest, TheFindBarAndTheDownloadStripWorkInGerman) {
  launch("find.html", kGerman);
  report("ready");
  x_->focus(main_window());
  x_->key("ctrl+f");
  report("blur");
  x_->type("apple");
  for (Json found = report("found"); !found.is_null() && found["id"] != "one";) found = report("found");
  screenshot("find-bar-de.png");
  close_and_expect_exit();

  // Its progress texts are translated formats ("%s von %s").
  launch("download_twice.html", kGerman);
  const auto folder = root_ / "home";  // no download folder of its own here
  bool saved = false;
  for (auto deadline = std::chrono::steady_clock::now() + 30s;
       !saved && std::chrono::steady_clock::now() < deadline;) {
    saved = std::filesystem::exists(folder / "report (1).txt");
    if (!saved) std::this_thread::sleep_for(50ms);  // files have no event to wait on across processes
  }
  EXPECT_TRUE(saved) << app_->output();
  screenshot("download-strip-de.png");
  close_and_expect_exit();
}

// The page shows under a German locale, and, where the driver reads the
// shown document, in German: the Linux page's sentence is checked where it
// is made.
TEST_F(LanguageTest, TheProblemPageShowsUnderAGermanLocale) {
  app_server_.reset();
  Environment german = environment();
  german["LANG"] = "de_DE.UTF-8";
  start_program(german);
  ASSERT_TRUE(app_->wait_output("showing the problem page", 30s)) << app_->output();
  auto page = wait_problem_page();
  ASSERT_TRUE(page) << app_->output();
  if (page->words) {
    const Json& words = *page->words;
    EXPECT_EQ(words["lang"], "de");
    EXPECT_EQ(words["buttonText"], "Erneut versuchen");
    EXPECT_EQ(
        words["reason"],
        "QovraChat kann seinen Dienst gerade nicht erreichen: der Server hat die Verbindung abgelehnt.");
    ASSERT_EQ(words["countdown"].size(), 3u) << words;
    EXPECT_TRUE(words["countdown"][1].get<std::string>().starts_with("Neuer Versuch in 1 Sekunde oder"))
        << words;
    EXPECT_TRUE(words["countdown"][2].get<std::string>().starts_with("Neuer Versuch in 2 Sekunden oder"))
        << words;
  }
  screenshot("problem-page-de.png");
  close_and_expect_exit();
}

}  // namespace
}  // namespace qovra::e2e
