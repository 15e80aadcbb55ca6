#pragma once
// Downloads of one web context (the main view's and its pop-ups'): each is
// written to a hidden partial file of its own in the user's download folder
// and takes its final name only when complete, never replacing a file; the
// strip shows how each goes. UI thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "host/gtk/download_strip.hpp"
#include "host/gtk/gobject_ptr.hpp"

namespace qovra::gtk {

class DownloadManager {
 public:
  // `context` and `overlay` must outlive the manager.
  DownloadManager(WebKitWebContext* context, GtkOverlay* overlay);
  // Cancels what still runs and removes its partial files.
  ~DownloadManager();
  DownloadManager(const DownloadManager&) = delete;
  DownloadManager& operator=(const DownloadManager&) = delete;
  DownloadManager(DownloadManager&&) = delete;
  DownloadManager& operator=(DownloadManager&&) = delete;

 private:
  struct Download {
    DownloadManager* owner;
    GObjectPtr<WebKitDownload> download;
    std::string name;
    std::optional<std::filesystem::path> part;
    DownloadStrip::Line* line = nullptr;
    bool failed = false;
    SignalConnections signals;
  };

  void forget(Download* download);
  void fail(Download* download, const std::string& why);

  static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self) noexcept;
  static gboolean on_decide_destination(WebKitDownload*, gchar* suggested, gpointer download) noexcept;
  static void on_received_data(WebKitDownload*, guint64, gpointer download) noexcept;
  static void on_failed(WebKitDownload*, GError* error, gpointer download) noexcept;
  static void on_finished(WebKitDownload*, gpointer download) noexcept;

  DownloadStrip strip_;
  std::list<std::unique_ptr<Download>> running_;
  SignalConnections signals_;
};

}  // namespace qovra::gtk
