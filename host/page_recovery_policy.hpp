#pragma once
// When a window may get its page back by itself: how many ends of the web
// process in a row are a crash loop, how long to wait before the next try
// of an address that failed to load, and when the network coming back is a
// reason to try it at once. Pure bookkeeping, any one thread.

#include <chrono>
#include <deque>

namespace qovra {

// A page that ends its web process as soon as it is shown does so within a
// few seconds of each reload, so three ends come well inside 30 s; someone
// drawing for minutes between two out-of-memory kills never gets there.
class CrashLoopGuard {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kEnds = 3;
  static constexpr std::chrono::seconds kSpan{30};

  // Records one end of the web process at `now`. True while reloading is
  // still worth it; false when this end completes a crash loop.
  bool may_reload(Clock::time_point now);

 private:
  std::deque<Clock::time_point> ends_;
};

// Waits before the next automatic try of a failed load: 2 s, doubling with
// each failure in a row, at most a minute.
class RetryBackoff {
 public:
  static constexpr std::chrono::seconds kFirst{2};
  static constexpr std::chrono::seconds kLongest{60};

  // The wait before the next try; each call counts one more failure.
  std::chrono::seconds next();
  // A page loaded: the next failure starts from the shortest wait again.
  void reset() { next_ = kFirst; }

 private:
  std::chrono::seconds next_ = kFirst;
};

// A window's recovery as the network changes.
struct NetworkChange {
  bool available = false;          // the network is there now
  bool showing_problem = false;    // the problem page is what the window shows
  bool retries_by_itself = false;  // it has a retry timer (not after a crash loop)
  bool retrying = false;           // a load of the failed address is under way
};

// Whether to try the problem page's address again now rather than at the
// end of its wait. A page that gave up after a crash loop waits for the
// user, and a load already under way is not started over.
bool retry_now(const NetworkChange& change);

}  // namespace qovra
