/*
 * Keeps a web view on its page by following the view's load, failure and process signals in a
 * small state machine. A failed load goes through show_problem(), which puts up the problem page
 * and may arm a timer; the timer, a network change or a reload of that page then leads to retry().
 * Only a commit moves showing_ on to Problem or back to Page, so the handlers depend on the state
 * being set before a load is requested. The callbacks are called from C, so each one stops
 * exceptions itself.
 */
#include "host/gtk/page_recovery.hpp"

#include <utility>

#include "host/gtk/problem_page.hpp"
#include "host/recovery_log.hpp"

namespace qovra::gtk {

namespace {

const char* termination_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "ran out of memory";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "was ended";
  }
  return "ended";
}

}  // namespace

PageRecovery::PageRecovery(WebKitWebView* web_view, std::string start_url, std::function<void()> page_gone)
    : web_view_(web_view), start_url_(std::move(start_url)), page_gone_(std::move(page_gone)) {
  signals_.connect(web_view_, "load-changed", G_CALLBACK(on_load_changed), this);
  signals_.connect(web_view_, "load-failed", G_CALLBACK(on_load_failed), this);
  signals_.connect(web_view_, "load-failed-with-tls-errors", G_CALLBACK(on_load_failed_with_tls_errors),
                   this);
  signals_.connect(web_view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  // The default monitor lives for the whole process.
  signals_.connect(g_network_monitor_get_default(), "network-changed", G_CALLBACK(on_network_changed), this);
}

// The timer holds a bare pointer to this object, so it must not outlive it.
PageRecovery::~PageRecovery() { stop_timer(); }

std::string PageRecovery::address() const {
  // While the problem page loads or shows, the address that failed counts, not whatever the view
  // reports. Otherwise a view with a null or empty address falls back to start_url_.
  if (showing_ != Showing::Page && !failed_address_.empty()) return failed_address_;
  const gchar* uri = webkit_web_view_get_uri(web_view_);
  return uri != nullptr && *uri != '\0' ? uri : start_url_;
}

std::optional<std::chrono::seconds> PageRecovery::show_problem(std::string address,
                                                               const std::string& sentence,
                                                               bool retry_by_itself) {
  stop_timer();
  failed_address_ = std::move(address);
  retry_by_itself_ = retry_by_itself;
  retrying_ = false;
  std::optional<std::chrono::seconds> wait;
  // Only automatic retries use up a backoff step; without one, wait stays empty and no timer is
  // armed below.
  if (retry_by_itself) wait = backoff_.next();
  const std::string html = problem_page_html({sentence, wait});
  // Both are set before the load is requested: ProblemLoading makes the coming commit count as the
  // problem page instead of a recovered one, and own_load_pending_ keeps its start from being
  // taken for a reload by the user.
  showing_ = Showing::ProblemLoading;
  own_load_pending_ = true;
  // The failed address stays the view's address: the page has that
  // address's origin and no more, and reloading it is the retry.
  webkit_web_view_load_alternate_html(web_view_, html.c_str(), failed_address_.c_str(),
                                      failed_address_.c_str());
  if (wait) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*wait).count();
    timer_ = g_timeout_add(static_cast<guint>(ms), on_retry_timer, this);
  }
  return wait;
}

// Leaves showing_ and failed_address_ alone until the load commits, so a retry that fails or loses
// its process still knows its address. Stopping the timer first keeps a retry started by the
// network or the user from being followed by a second one.
void PageRecovery::retry() {
  stop_timer();
  retrying_ = true;
  own_load_pending_ = true;
  webkit_web_view_load_uri(web_view_, failed_address_.c_str());
}

void PageRecovery::stop_timer() {
  if (timer_ != 0) g_source_remove(timer_);
  timer_ = 0;
}

void PageRecovery::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) noexcept {
  auto* self = static_cast<PageRecovery*>(data);
  try {
    if (event == WEBKIT_LOAD_STARTED) {
      // Reloading the problem page may only bring the problem page back, so
      // the reload becomes a load of the failed address. Going elsewhere
      // (back in history) is left alone.
      const gchar* uri = webkit_web_view_get_uri(self->web_view_);
      // The exchange comes first so that every start uses up the flag, whatever the other tests
      // say. A reload of the problem page finds it false and calls retry(), which sets it; the
      // start of that new load clears it again and goes no further.
      if (!std::exchange(self->own_load_pending_, false) && self->showing_ == Showing::Problem &&
          uri != nullptr && self->failed_address_ == uri)
        self->retry();
    } else if (event == WEBKIT_LOAD_COMMITTED) {
      if (self->page_gone_) self->page_gone_();
      if (self->showing_ == Showing::ProblemLoading) {
        self->showing_ = Showing::Problem;
      } else {
        self->showing_ = Showing::Page;
        self->stop_timer();
        self->retrying_ = false;
        self->failed_address_.clear();
      }
    } else if (event == WEBKIT_LOAD_FINISHED && self->showing_ == Showing::Page) {
      self->backoff_.reset();
    }
  } catch (...) {
  }
}

gboolean PageRecovery::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                      gpointer data) noexcept {
  auto* self = static_cast<PageRecovery*>(data);
  try {
    if (!is_load_failure(error)) {
      self->retrying_ = false;
      return FALSE;  // the engine shows nothing for these either
    }
    std::string address = uri != nullptr ? uri : self->address();
    // Shown before it is logged, because the log entry includes the wait that show_problem()
    // picks.
    auto wait = self->show_problem(address, unreachable_sentence(error), true);
    recovery_log::write(
        recovery_log::load_failed(address, error != nullptr ? error->message : "no reason given", wait));
    return TRUE;
  } catch (...) {
    return FALSE;
  }
}

gboolean PageRecovery::on_load_failed_with_tls_errors(WebKitWebView*, gchar* uri, GTlsCertificate*,
                                                      GTlsCertificateFlags errors, gpointer data) noexcept {
  auto* self = static_cast<PageRecovery*>(data);
  try {
    // No exception is ever made for the certificate: the page stays away.
    std::string address = uri != nullptr ? uri : self->address();
    auto wait = self->show_problem(address, certificate_sentence(errors), true);
    // The flags are a bit set logged as one number: an unknown authority (1) on an expired
    // certificate (8) gives "flags 9".
    recovery_log::write(recovery_log::certificate_refused(address, "flags " + std::to_string(errors), wait));
    return TRUE;
  } catch (...) {
    return FALSE;  // the engine's own error text then, still without the page
  }
}

void PageRecovery::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                             gpointer data) noexcept {
  auto* self = static_cast<PageRecovery*>(data);
  try {
    // Runs again when the reload below commits, so one crash can call page_gone_ twice.
    if (self->page_gone_) self->page_gone_();
    const std::string why = termination_text(reason);
    const std::string address = self->address();
    if (!self->crashes_.may_reload(CrashLoopGuard::Clock::now())) {
      recovery_log::write(recovery_log::crash_loop("web", why, address));
      self->show_problem(address, crash_loop_sentence(reason), false);
      return;
    }
    recovery_log::write(recovery_log::reloading("web", why, address));
    // With the problem page up, a plain reload would be aimed at that page, so the failed address
    // is loaded instead.
    if (self->showing_ != Showing::Page) {
      self->retry();
    } else if (webkit_web_view_get_uri(self->web_view_) != nullptr) {
      webkit_web_view_reload(self->web_view_);
    } else {
      webkit_web_view_load_uri(self->web_view_, address.c_str());
    }
  } catch (...) {
  }
}

void PageRecovery::on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) noexcept {
  auto* self = static_cast<PageRecovery*>(data);
  try {
    if (!retry_now({available != FALSE, self->showing_ == Showing::Problem, self->retry_by_itself_,
                    self->retrying_}))
      return;
    recovery_log::write(recovery_log::network_back(self->failed_address_));
    self->retry();
  } catch (...) {
  }
}

gboolean PageRecovery::on_retry_timer(gpointer data) noexcept {
  auto* self = static_cast<PageRecovery*>(data);
  // Returning G_SOURCE_REMOVE drops the source, so the id is cleared first; a stale one would make
  // a later stop_timer() remove a source that is already gone.
  self->timer_ = 0;
  try {
    if (self->showing_ != Showing::Page && !self->retrying_) self->retry();
  } catch (...) {
  }
  return G_SOURCE_REMOVE;
}

}  // namespace qovra::gtk
