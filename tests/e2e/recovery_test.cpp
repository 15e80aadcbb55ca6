// A window that gets its page back: holds that end with their document,
// reloads after the web process (or the browser) ends, and the problem
// page when the service cannot be reached.

#include <signal.h>

#include <filesystem>
#include <thread>

#include "support/e2e_test.hpp"
#include "support/processes.hpp"
#include "support/screen.hpp"

namespace qovra::e2e {
namespace {

class RecoveryTest : public E2eTest {
 protected:
  // Ends every process of the program's pages as the kernel's OOM killer
  // would.
  void kill_web_processes() {
    auto pids = page_processes();
    ASSERT_FALSE(pids.empty()) << "no web process found";
    for (pid_t pid : pids) kill(pid, SIGKILL);
  }
};

// A hold made by a page ends with that page, however the page goes; the
// live page's own hold still holds.
TEST_F(RecoveryTest, AHoldMadeBeforeThePageWentNoLongerKeepsTheWindowOpen) {
  for (const char* step : {"reload", "navigate", "kill"}) {
    SCOPED_TRACE(step);
    app_server_->set_root("page_gone.html", std::string("step=") + step + "; Path=/");
    window_.reset();
    start_program(environment());
    report("listening");
    if (std::string(step) == "kill") kill_web_processes();
    Json fresh = report("fresh");
    if (std::string(step) == "navigate") {
      EXPECT_EQ(fresh["address"], app_origin() + "/page_gone.html?another");
    }

    x_->request_close(main_window());
    Json held = report("held");
    EXPECT_EQ(held["released"]["ok"], nullptr) << "the live page's hold kept the window open";
    EXPECT_TRUE(app_->running());
    close_and_expect_exit();
    EXPECT_TRUE(reports_.all("old-page-heard").empty());
    std::filesystem::remove_all(data_home_);  // the next step starts without the "held" cookie
  }
}

TEST_F(RecoveryTest, AnEndedWebProcessReloadsThePageWithItsCookiesAndALoopEndsOnTheProblemPage) {
  app_server_->set_root("loaded.html", "session=kept; Path=/; Max-Age=3600");
  start_program(environment());
  EXPECT_EQ(report("loaded")["cookie"], "session=kept");
  app_server_->set_root("loaded.html");

  const std::string ended = expected().killed_page_process;
  kill_web_processes();
  EXPECT_EQ(report("loaded")["cookie"], "session=kept") << "reloaded by itself, logged in";
  EXPECT_EQ(app_server_->requests().back().cookie, "session=kept");
  EXPECT_TRUE(app_->wait_output("the web process " + ended + "; reloading " + app_origin() + "/", 5s))
      << app_->output();

  // Two more ends in a row are a crash loop.
  kill_web_processes();
  report("loaded");
  kill_web_processes();
  EXPECT_TRUE(app_->wait_output(
      ended + " 3 times within 30 s; showing the problem page for " + app_origin() + "/", 10s))
      << app_->output();
  auto page = wait_problem_page();
  ASSERT_TRUE(page) << "no problem page on screen";
  if (page->words) {
    const Json& words = *page->words;
    EXPECT_EQ(words["reason"], "QovraChat stopped reloading its service's page because the page's process " +
                                   ended + " again and again.");
    EXPECT_EQ(words["buttonText"], "Try again");
    EXPECT_EQ(words["seconds"], "") << "no try by itself after a loop";
    EXPECT_EQ(words["next"], "");
    EXPECT_EQ(words["address"], app_origin() + "/") << "a document of its own, whose button goes there";
  }

  click_in_window(page->button);
  EXPECT_EQ(report("loaded")["cookie"], "session=kept") << "the button reloads the page";
  close_and_expect_exit();
}

// The engine's own memory limit ends a page that keeps taking memory; the
// page comes back once, logged in, and no crash loop follows.
TEST_F(RecoveryTest, AWebProcessEndedForItsMemoryReloadsThePageLoggedIn) {
  app_server_->set_root("memory_hog.html", "session=kept; Path=/; Max-Age=3600");
  start_program(environment());
  EXPECT_EQ(report("hogging")["cookie"], "session=kept");
  app_server_->set_root("loaded.html");

  EXPECT_EQ(report("loaded", 60s)["cookie"], "session=kept") << "reloaded by itself, logged in";
  EXPECT_TRUE(app_->wait_output("the web process ran out of memory; reloading " + app_origin() + "/", 5s))
      << app_->output();
  EXPECT_EQ(app_->output().find("showing the problem page"), std::string::npos) << app_->output();
  close_and_expect_exit();
}

TEST_F(RecoveryTest, TheProblemPagesButtonTriesAtOnce) {
  app_server_.reset();
  start_program(environment());
  EXPECT_TRUE(app_->wait_output("loading " + app_origin() + "/ failed (Could not connect", 30s))
      << app_->output();
  EXPECT_TRUE(app_->wait_output("); showing the problem page, next try in 2 s", 5s)) << app_->output();
  auto page = wait_problem_page();
  ASSERT_TRUE(page) << "no problem page on screen";
  if (page->words) {
    const Json& words = *page->words;
    EXPECT_EQ(words["reason"],
              "QovraChat cannot reach its service right now: the server refused the connection.");
    EXPECT_EQ(words["seconds"], "2");
    EXPECT_EQ(words["countdown"][2], "Trying again in 2 seconds, or as soon as the network is back.");
    EXPECT_EQ(words["lang"], "en");
  }

  // The automatic tries come after 2 s, 4 s, 8 s... The server comes back
  // with at least 8 s to go before the next one.
  EXPECT_TRUE(app_->wait_output("next try in 8 s", 30s)) << app_->output();
  app_server_ = std::make_unique<TestServer>(kAppHost, reports_);
  app_server_->set_root("loaded.html");
  page = wait_problem_page();
  ASSERT_TRUE(page);
  click_in_window(page->button);
  EXPECT_TRUE(reports_.take("loaded", 5s)) << "the button tries at once";
  close_and_expect_exit();
  // The window's watch of the network came and went with it.
  EXPECT_EQ(app_->output().find("the network cannot be watched"), std::string::npos) << app_->output();
}

TEST_F(RecoveryTest, TheServiceComingBackBringsThePageBackWithoutInput) {
  app_server_.reset();
  start_program(environment());
  ASSERT_TRUE(wait_problem_page()) << app_->output();
  app_server_ = std::make_unique<TestServer>(kAppHost, reports_);
  app_server_->set_root("loaded.html");
  // Within the longest wait between two tries.
  EXPECT_TRUE(reports_.take("loaded", 65s)) << app_->output();
  close_and_expect_exit();
}

TEST_F(RecoveryTest, ARefusedCertificateShowsTheProblemPageAndNeverThePage) {
  const auto key = root_ / "key.pem";
  const auto certificate = root_ / "certificate.pem";
  AppProcess make("/usr/bin/openssl", environment(),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.3",
                   "-keyout", key.string(), "-out", certificate.string()});
  ASSERT_EQ(make.wait_exit(30s), 0) << make.output();
  const std::string address = "127.0.0.3:" + std::to_string(test_port());
  AppProcess tls(
      "/usr/bin/openssl", environment(),
      {"s_server", "-accept", address, "-cert", certificate.string(), "-key", key.string(), "-www"});
  ASSERT_TRUE(tls.wait_output("ACCEPT", 10s)) << tls.output();

  launch("go_tls.html");
  EXPECT_TRUE(app_->wait_output("the certificate of https://" + address + "/ was refused", 30s))
      << app_->output();
  auto page = wait_problem_page();
  ASSERT_TRUE(page) << "no problem page on screen";
  if (page->words) {
    EXPECT_TRUE((*page->words)["reason"].get<std::string>().starts_with(
        "QovraChat cannot reach its service safely: the server's certificate was refused because "))
        << (*page->words)["reason"];
  }
  EXPECT_EQ(tls.output().find("GET /"), std::string::npos) << "no request went over the refused connection";
  close_and_expect_exit();
}

// The browser the page runs in is a process of its own: when it ends, a
// new one comes up on the same profile and the page comes back logged in.
TEST_F(RecoveryTest, AnEndedBrowserIsStartedAgainAndThePageComesBackLoggedIn) {
  app_server_->set_root("loaded.html", "session=kept; Path=/; Max-Age=3600");
  start_program(environment());
  EXPECT_EQ(report("loaded")["cookie"], "session=kept");
  app_server_->set_root("loaded.html");
  // A killed browser loses what it had not written yet: the login is kept
  // once the cookie is in the profile on disk.
  ASSERT_TRUE(wait_cookie_on_disk("session", 60s));

  const auto browser = browser_process();
  ASSERT_TRUE(browser) << "no browser found";
  kill(*browser, SIGKILL);
  EXPECT_EQ(report("loaded", 60s)["cookie"], "session=kept") << "the same profile, logged in";
  EXPECT_TRUE(app_->wait_output("the browser process ended; reloading " + app_origin() + "/", 5s))
      << app_->output();
  EXPECT_NE(browser_process(), browser) << "a browser of its own";
  close_and_expect_exit();
}

}  // namespace
}  // namespace qovra::e2e
