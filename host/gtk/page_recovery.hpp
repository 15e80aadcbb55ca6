#pragma once
// Gets a window's page back by itself: reloads it when its web process
// ends, and shows the problem page (problem_page.hpp) when the top document
// fails to load or the process keeps ending, retrying a failed address with
// a growing wait and whenever the network comes back. Also tells the owner
// each time the top document ends. UI thread only.

#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "host/gtk/gobject_ptr.hpp"
#include "host/page_recovery_policy.hpp"

namespace qovra::gtk {

class PageRecovery {
 public:
  // `web_view` must outlive this object. `start_url` is what to reload when
  // the process ends before any address was committed. `page_gone` runs
  // whenever the top document ends (a new one committed, or the process
  // ended).
  PageRecovery(WebKitWebView* web_view, std::string start_url, std::function<void()> page_gone);
  ~PageRecovery();
  PageRecovery(const PageRecovery&) = delete;
  PageRecovery& operator=(const PageRecovery&) = delete;

 private:
  enum class Showing { Page, ProblemLoading, Problem };

  // Answers the wait before the automatic retry, if there is one.
  std::optional<std::chrono::seconds> show_problem(std::string address, const std::string& sentence,
                                                   bool retry_by_itself);
  void retry();
  void stop_timer();
  std::string address() const;

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) noexcept;
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                 gpointer self) noexcept;
  static gboolean on_load_failed_with_tls_errors(WebKitWebView*, gchar* uri, GTlsCertificate*,
                                                 GTlsCertificateFlags errors, gpointer self) noexcept;
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                        gpointer self) noexcept;
  static void on_network_changed(GNetworkMonitor*, gboolean available, gpointer self) noexcept;
  static gboolean on_retry_timer(gpointer self) noexcept;

  WebKitWebView* web_view_;
  std::string start_url_;
  std::function<void()> page_gone_;
  CrashLoopGuard crashes_;
  RetryBackoff backoff_;
  Showing showing_ = Showing::Page;
  // The address the problem page stands for, and whether the program tries
  // it again by itself (not after a crash loop).
  std::string failed_address_;
  bool retry_by_itself_ = false;
  bool retrying_ = false;  // a retry is loading
  // The next load to start is one this object asked for; any other start
  // while the problem page shows is its button (or a reload key).
  bool own_load_pending_ = false;
  guint timer_ = 0;
  SignalConnections signals_;
};

}  // namespace qovra::gtk
