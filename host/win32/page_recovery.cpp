#include "host/win32/page_recovery.hpp"

#include <cstdio>
#include <utility>

#include "host/problem_page.hpp"
#include "host/win32/problem_texts.hpp"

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

// One line per event on standard error, a line feed at its end.
void diagnose(const std::string& line) noexcept {
  const std::string text = "QovraChat: " + line + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

std::string next_try_text(std::optional<std::chrono::seconds> wait) {
  return wait ? ", next try in " + std::to_string(wait->count()) + " s" : std::string();
}

}  // namespace

PageRecovery::PageRecovery(HWND window, std::string start_url, Actions actions)
    : window_(window), start_url_(std::move(start_url)), actions_(std::move(actions)) {}

PageRecovery::~PageRecovery() { stop_timer(); }

void PageRecovery::navigation_starting(UINT64 id, const std::string& uri) {
  if (std::exchange(own_document_pending_, false)) {
    problem_id_ = id;
    showing_ = Showing::ProblemLoading;
    return;
  }
  starting_id_ = id;
  starting_uri_ = uri;
}

void PageRecovery::navigation_completed(UINT64 id, bool success, COREWEBVIEW2_WEB_ERROR_STATUS status,
                                        const std::string& source) {
  if (id == problem_id_ && showing_ == Showing::ProblemLoading) {
    showing_ = Showing::Problem;
    return;
  }
  const std::string address = id == starting_id_ && !starting_uri_.empty() ? starting_uri_ : source;
  if (success) {
    showing_ = Showing::Page;
    stop_timer();
    failed_address_.clear();
    page_address_ = source.empty() ? address : source;
    backoff_.reset();
    return;
  }
  // A navigation another one replaced, or a download, is no failure.
  if (status == COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED) return;
  const auto wait = show_problem(address, problem_texts().unreachable(status), true);
  diagnose("loading " + address + " failed (web error status " + std::to_string(static_cast<int>(status)) +
           "); showing the problem page" + next_try_text(wait));
}

void PageRecovery::process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                                  COREWEBVIEW2_PROCESS_FAILED_REASON reason) {
  const bool browser = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
  // Frames' and helpers' processes leave the page as it is; the runtime
  // brings them back by itself.
  if (!browser && kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) return;
  const std::string address = showing_ != Showing::Page && !failed_address_.empty() ? failed_address_
                              : !page_address_.empty()                              ? page_address_
                                                                                    : start_url_;
  const std::string what = browser ? "the browser process " : "the web process ";
  if (!crashes_.may_reload(CrashLoopGuard::Clock::now())) {
    diagnose(what + ended_text(reason) + " " + std::to_string(CrashLoopGuard::kEnds) + " times within " +
             std::to_string(CrashLoopGuard::kSpan.count()) + " s; showing the problem page for " + address);
    const std::string sentence = problem_texts().crash_loop(reason);
    if (!browser) {
      show_problem(address, sentence, false);
      return;
    }
    // The old browser shows nothing more: a new one shows the problem page.
    stop_timer();
    actions_.remake([this, address, sentence] { show_problem(address, sentence, false); });
    return;
  }
  diagnose(what + ended_text(reason) + "; reloading " + address);
  if (browser) {
    stop_timer();
    showing_ = Showing::Page;
    actions_.remake([this, address] { actions_.load(address); });
  } else if (showing_ != Showing::Page) {
    retry();
  } else {
    actions_.reload();
  }
}

std::optional<std::chrono::seconds> PageRecovery::show_problem(std::string address,
                                                               const std::string& sentence,
                                                               bool retry_by_itself) {
  stop_timer();
  failed_address_ = std::move(address);
  std::optional<std::chrono::seconds> wait;
  if (retry_by_itself) wait = backoff_.next();
  // The page is a document of ours, not at the failed address: its button
  // names that address.
  const std::string html = problem_page_html({sentence, wait, failed_address_}, problem_texts().page);
  own_document_pending_ = true;
  actions_.show(html);
  if (wait) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*wait).count();
    timer_ = SetTimer(window_, reinterpret_cast<UINT_PTR>(this), static_cast<UINT>(ms), on_timer) != 0;
  }
  return wait;
}

void PageRecovery::retry() {
  stop_timer();
  actions_.load(failed_address_);
}

void PageRecovery::stop_timer() {
  if (timer_) KillTimer(window_, reinterpret_cast<UINT_PTR>(this));
  timer_ = false;
}

void CALLBACK PageRecovery::on_timer(HWND, UINT, UINT_PTR id, DWORD) noexcept {
  auto* self = reinterpret_cast<PageRecovery*>(id);
  try {
    self->stop_timer();
    if (self->showing_ != Showing::Page) self->retry();
  } catch (...) {
  }
}

}  // namespace qovra::win32
