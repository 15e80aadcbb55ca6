/*
 * Checks the rules for bringing a failed page back: how many ends in a short time make a loop, how
 * long to wait between tries, and when a returning network cuts the wait short. The guard and the
 * backoff remember earlier calls, so each case gets a fresh guard and the backoff is reset by
 * hand.
 */
#include "host/page_recovery_policy.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "host/recovery_log.hpp"

namespace qovra {
namespace {

using namespace std::chrono_literals;

TEST(CrashLoopGuard, TheThirdEndWithinHalfAMinuteIsALoop) {
  struct Case {
    std::vector<std::chrono::seconds> ends;  // since the first end
    bool last_may_reload;
  };
  const Case cases[] = {
      {{0s}, true},
      {{0s, 1s}, true},
      {{0s, 1s, 2s}, false},
      {{0s, 10s, 29s}, false},
      {{0s, 10s, 30s}, true},  // the first end has aged out
      {{0s, 100s, 200s, 300s}, true},
      {{0s, 1s, 2s, 3s}, false},  // a loop stays a loop while it goes on
  };
  // Time is handed to the guard as an argument, so half a minute passes without any waiting.
  const auto start = CrashLoopGuard::Clock::time_point{} + 1000s;
  for (const auto& c : cases) {
    CrashLoopGuard guard;
    bool may = false;
    // Only the answer to the last end is kept. With 0, 10 and 29 s the first end still counts and
    // makes three; at exactly 30 s it does not.
    for (auto at : c.ends) may = guard.may_reload(start + at);
    EXPECT_EQ(may, c.last_may_reload)
        << c.ends.size() << " ends, the last at " << c.ends.back().count() << " s";
  }
}

TEST(RetryBackoff, DoublesFromTwoSecondsUpToAMinuteAndStartsOverAfterALoad) {
  RetryBackoff backoff;
  std::vector<long> waits;
  for (int i = 0; i < 8; ++i) waits.push_back(backoff.next().count());
  // Doubling 32 would give 64, so the sixth wait is cut to 60 and stays there.
  EXPECT_EQ(waits, (std::vector<long>{2, 4, 8, 16, 32, 60, 60, 60}));
  backoff.reset();
  EXPECT_EQ(backoff.next(), 2s);
}

TEST(RetryNow, OnlyAProblemPageThatRetriesByItselfAndIsNotLoadingTriesAtOnce) {
  struct Case {
    const char* what;
    // The flags are filled in by position: network there, problem page showing, page retries by
    // itself, load under way.
    NetworkChange change;
    bool retry;
  };
  const Case cases[] = {
      {"the network back on a problem page waiting for its timer", {true, true, true, false}, true},
      {"the network lost", {false, true, true, false}, false},
      {"the page showing, not the problem page", {true, false, true, false}, false},
      {"a problem page after a crash loop, which waits for the user", {true, true, false, false}, false},
      {"a retry already loading", {true, true, true, true}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(retry_now(c.change), c.retry) << c.what;
}

TEST(RetryNow, TheLineNamesTheNetworkAndTheAddress) {
  EXPECT_EQ(recovery_log::network_back("https://chat.qovra.ai/"),
            "the network is back; trying https://chat.qovra.ai/ again");
}

}  // namespace
}  // namespace qovra
