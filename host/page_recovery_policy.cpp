/*
 * Decides whether a page is reloaded or retried, from recent process ends, a growing wait and the
 * network's state.
 */
#include "host/page_recovery_policy.hpp"

#include <algorithm>

namespace qovra {

bool CrashLoopGuard::may_reload(Clock::time_point now) {
  while (!ends_.empty() && now - ends_.front() >= kSpan) ends_.pop_front();
  ends_.push_back(now);
  // Ends at 0, 10 and 29 s answer false; with the third at 30 s, the first has dropped out.
  return ends_.size() < static_cast<std::size_t>(kEnds);
}

std::chrono::seconds RetryBackoff::next() {
  const auto wait = next_;
  next_ = std::min(next_ * 2, kLongest);
  return wait;
}

bool retry_now(const NetworkChange& change) {
  return change.available && change.showing_problem && change.retries_by_itself && !change.retrying;
}

}  // namespace qovra
