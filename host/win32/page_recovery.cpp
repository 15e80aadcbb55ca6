/*
 * Decides what the window shows after a page fails to load or a browser process ends. Navigation
 * events move showing_ from Page to ProblemLoading to Problem and, after a successful load, back
 * to Page. A failed load goes through show_problem, which may start a timer; the timer and the
 * network watch both end in retry. Process failures reload the page until the crash guard refuses,
 * and then the problem page stays without retrying by itself. All of this state belongs to the UI
 * thread.
 */
#include "host/win32/page_recovery.hpp"

#include <utility>

#include "host/problem_page.hpp"
#include "host/recovery_log.hpp"
#include "host/win32/problem_page.hpp"

namespace qovra::win32 {

namespace {

const char* ended_text(COREWEBVIEW2_PROCESS_FAILED_REASON reason) {
  switch (reason) {
    case COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED:
      return "crashed";
    case COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY:
      return "ran out of memory";
    case COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED:
      return "was ended";
    default:
      return "ended";
  }
}

// The status in words, as the Linux engine's messages give the reason, and
// its number, which is what the runtime's documentation lists.
std::string status_text(COREWEBVIEW2_WEB_ERROR_STATUS status) {
  // Statuses without a case below keep this text, and the number added at the end still tells them
  // apart.
  const char* words = "Unknown error";
  switch (status) {
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT:
      words = "Certificate issued for another name";
      break;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED:
      words = "Certificate expired";
      break;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS:
      words = "Client certificate contains errors";
      break;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED:
      words = "Certificate revoked";
      break;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID:
      words = "Certificate invalid";
      break;
    case COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE:
      words = "Server unreachable";
      break;
    case COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT:
      words = "Timed out";
      break;
    case COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE:
      words = "Invalid server response";
      break;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED:
      words = "Connection aborted";
      break;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET:
      words = "Connection reset";
      break;
    case COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED:
      words = "Disconnected";
      break;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT:
      words = "Could not connect";
      break;
    case COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED:
      words = "Host name not resolved";
      break;
    case COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED:
      words = "Redirect failed";
      break;
    case COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR:
      words = "Unexpected error";
      break;
    case COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED:
      words = "Credentials required";
      break;
    case COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED:
      words = "Proxy credentials required";
      break;
    default:
      break;
  }
  return std::string(words) + ": web error status " + std::to_string(static_cast<int>(status));
}

// Chooses only the wording of the log line. Errors in a client certificate are not included and
// are logged as an ordinary failed load.
bool certificate_refused(COREWEBVIEW2_WEB_ERROR_STATUS status) {
  switch (status) {
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID:
      return true;
    default:
      return false;
  }
}

}  // namespace

PageRecovery::PageRecovery(HWND window, std::string start_url, Actions actions, UiDispatcher& ui)
    : window_(window), start_url_(std::move(start_url)), actions_(std::move(actions)) {
  // Without it the problem page still retries on its timer.
  auto watch = NetworkWatch::start(ui, [this] { network_back(); });
  if (watch)
    network_ = std::move(*watch);
  else
    recovery_log::write("the network cannot be watched: " + watch.error().describe());
}

// The timer's identifier is this object's address, so a timer left running would call into freed
// memory.
PageRecovery::~PageRecovery() { stop_timer(); }

void PageRecovery::navigation_starting(UINT64 id, const std::string& uri) {
  // The flag is good for one navigation: show_problem sets it, and the next navigation to start is
  // taken as the problem document and remembered by its id.
  if (std::exchange(own_document_pending_, false)) {
    problem_id_ = id;
    showing_ = Showing::ProblemLoading;
    return;
  }
  // Any other navigation from the problem page is a try: ours, its button
  // or a reload key.
  if (showing_ != Showing::Page) retrying_ = true;
  // Kept so that navigation_completed can name the address that was asked for, which a failed
  // load's source need not be.
  starting_id_ = id;
  starting_uri_ = uri;
}

void PageRecovery::navigation_completed(UINT64 id, bool success, COREWEBVIEW2_WEB_ERROR_STATUS status,
                                        const std::string& source) {
  // The outcome is not looked at: a problem document that failed must not lead to another problem
  // page.
  if (id == problem_id_ && showing_ == Showing::ProblemLoading) {
    showing_ = Showing::Problem;
    return;
  }
  // The remembered address counts only for the latest navigation. A completion with an older id
  // falls back to `source`.
  const std::string address = id == starting_id_ && !starting_uri_.empty() ? starting_uri_ : source;
  if (success) {
    showing_ = Showing::Page;
    stop_timer();
    retrying_ = false;
    failed_address_.clear();
    // Here `source` comes first, as the address reached can differ from the one requested, for
    // example after a redirect. A later crash goes back to this address.
    page_address_ = source.empty() ? address : source;
    backoff_.reset();
    return;
  }
  // A navigation another one replaced, or a download, is no failure.
  if (status == COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED) return;
  const auto wait = show_problem(address, problem_texts().unreachable(status), true);
  recovery_log::write(certificate_refused(status)
                          ? recovery_log::certificate_refused(address, status_text(status), wait)
                          : recovery_log::load_failed(address, status_text(status), wait));
}

void PageRecovery::process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                                  COREWEBVIEW2_PROCESS_FAILED_REASON reason) {
  const bool browser = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
  // Frames' and helpers' processes leave the page as it is; the runtime
  // brings them back by itself.
  if (!browser && kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) return;
  // While a problem is showing, the address that failed is the one to return to; otherwise the
  // last page that loaded. If the process ends before any page has loaded, only the start address
  // is left.
  const std::string address = showing_ != Showing::Page && !failed_address_.empty() ? failed_address_
                              : !page_address_.empty()                              ? page_address_
                                                                                    : start_url_;
  const char* process = browser ? "browser" : "web";
  if (!crashes_.may_reload(CrashLoopGuard::Clock::now())) {
    recovery_log::write(recovery_log::crash_loop(process, ended_text(reason), address));
    const std::string sentence = problem_texts().crash_loop(reason);
    if (!browser) {
      show_problem(address, sentence, false);
      return;
    }
    // The old browser shows nothing more: a new one shows the problem page.
    stop_timer();
    // The sentence and address are captured by value because the problem page is shown from the
    // callback, once there is a new browser.
    actions_.remake([this, address, sentence] { show_problem(address, sentence, false); });
    return;
  }
  recovery_log::write(recovery_log::reloading(process, ended_text(reason), address));
  // A lost browser needs a new one before anything can load, and the state goes back to Page so
  // that this load does not count as a retry. If only the renderer ended, the browser is still
  // usable: a problem page gives way to another try at the failed address, and a normal page is
  // reloaded in place.
  if (browser) {
    stop_timer();
    showing_ = Showing::Page;
    retrying_ = false;
    actions_.remake([this, address] { actions_.load(address); });
  } else if (showing_ != Showing::Page) {
    retry();
  } else {
    actions_.reload();
  }
}

// Replaces any earlier problem and its timer, and returns the wait until the next try, or none
// when only the user or a new navigation can start one.
std::optional<std::chrono::seconds> PageRecovery::show_problem(std::string address,
                                                               const std::string& sentence,
                                                               bool retry_by_itself) {
  stop_timer();
  failed_address_ = std::move(address);
  retry_by_itself_ = retry_by_itself;
  retrying_ = false;
  std::optional<std::chrono::seconds> wait;
  if (retry_by_itself) wait = backoff_.next();
  // The page is a document of ours, not at the failed address: its button
  // names that address.
  const std::string html = problem_page_html({sentence, wait, failed_address_}, problem_texts().page);
  // Set before show, so that the navigation it causes is recognised as our own document and not
  // taken for a retry.
  own_document_pending_ = true;
  actions_.show(html);
  if (wait) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*wait).count();
    // The object's address serves as timer id, which on_timer casts back. A wait of 5 seconds
    // becomes 5000 ms. If no timer could be set, timer_ stays false and there is nothing to kill.
    timer_ = SetTimer(window_, reinterpret_cast<UINT_PTR>(this), static_cast<UINT>(ms), on_timer) != 0;
  }
  return wait;
}

// showing_ is left alone until the load completes, so a failure of this try still finds
// failed_address_ in use.
void PageRecovery::retry() {
  stop_timer();
  retrying_ = true;
  actions_.load(failed_address_);
}

void PageRecovery::network_back() {
  // The second value is true only once the problem document has finished loading, and the last
  // tells of a try already under way.
  if (!retry_now({true, showing_ == Showing::Problem, retry_by_itself_, retrying_})) return;
  recovery_log::write(recovery_log::network_back(failed_address_));
  retry();
}

void PageRecovery::stop_timer() {
  if (timer_) KillTimer(window_, reinterpret_cast<UINT_PTR>(this));
  timer_ = false;
}

void CALLBACK PageRecovery::on_timer(HWND, UINT, UINT_PTR id, DWORD) noexcept {
  auto* self = reinterpret_cast<PageRecovery*>(id);
  try {
    // A window timer repeats until it is killed, so it is stopped first to make each wait fire
    // once.
    self->stop_timer();
    // A page may have loaded while the timer message was on its way, and then there is nothing to
    // retry.
    if (self->showing_ != Showing::Page) self->retry();
  } catch (...) {
  }
}

}  // namespace qovra::win32
