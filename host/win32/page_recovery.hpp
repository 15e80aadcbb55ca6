#pragma once
// Gets a window's page back by itself, from the portable policy: reloads
// after the page's process ends, has the web view made again after the
// browser's, and shows the problem page when the top document fails to
// load or the process keeps ending, retrying a failed address with a
// growing wait and whenever the network comes back. UI thread only; the
// web view does what it is told through the actions.

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/page_recovery_policy.hpp"
#include "host/ui_dispatcher.hpp"
#include "host/win32/network_watch.hpp"
#include "host/win32/sdk/webview2.hpp"

namespace qovra::win32 {

class PageRecovery {
 public:
  struct Actions {
    std::function<void()> reload;                       // the same document again
    std::function<void(const std::string& uri)> load;   // a navigation to `uri`
    std::function<void(const std::string& html)> show;  // a document of ours
    // A new browser, environment and web view, made from the loop; `then`
    // runs once the new web view can navigate.
    std::function<void(std::function<void()> then)> remake;
  };

  // `window` carries the retry timer; `start_url` is what to load when
  // nothing was committed yet; the network's return comes through `ui`,
  // which must outlive this object.
  PageRecovery(HWND window, std::string start_url, Actions actions, UiDispatcher& ui);
  ~PageRecovery();
  PageRecovery(const PageRecovery&) = delete;
  PageRecovery& operator=(const PageRecovery&) = delete;

  void navigation_starting(UINT64 id, const std::string& uri);
  // `source` is the web view's address now.
  void navigation_completed(UINT64 id, bool success, COREWEBVIEW2_WEB_ERROR_STATUS status,
                            const std::string& source);
  void process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind, COREWEBVIEW2_PROCESS_FAILED_REASON reason);
  // The network came back (the watch's call): the problem page's address
  // is tried at once when the shared rule says so.
  void network_back();

 private:
  enum class Showing { Page, ProblemLoading, Problem };

  std::optional<std::chrono::seconds> show_problem(std::string address, const std::string& sentence,
                                                   bool retry_by_itself);
  void retry();
  void stop_timer();
  static void CALLBACK on_timer(HWND, UINT, UINT_PTR id, DWORD) noexcept;

  HWND window_;
  std::string start_url_;
  Actions actions_;
  CrashLoopGuard crashes_;
  RetryBackoff backoff_;
  Showing showing_ = Showing::Page;
  std::string page_address_;    // the last address that loaded
  std::string failed_address_;  // what the problem page stands for
  UINT64 starting_id_ = 0;
  std::string starting_uri_;
  bool own_document_pending_ = false;  // the next navigation is our problem page
  UINT64 problem_id_ = 0;
  bool timer_ = false;
  bool retry_by_itself_ = false;  // not after a crash loop
  bool retrying_ = false;         // a load of the failed address is under way
  // Last, so it is cancelled before anything its call touches goes.
  std::unique_ptr<NetworkWatch> network_;
};

}  // namespace qovra::win32
