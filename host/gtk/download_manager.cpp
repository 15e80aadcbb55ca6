#include "host/gtk/download_manager.hpp"

#include <glib/gi18n-lib.h>

#include "host/file_names.hpp"
#include "host/gtk/download_files.hpp"
#include "host/gtk/translations.hpp"

namespace qovra::gtk {

namespace {

std::string size_text(guint64 bytes) {
  gchar* text = g_format_size(bytes);
  std::string out = text;
  g_free(text);
  return out;
}

}  // namespace

DownloadManager::DownloadManager(WebKitWebContext* context, GtkOverlay* overlay) : strip_(overlay) {
  signals_.connect(context, "download-started", G_CALLBACK(on_download_started), this);
}

DownloadManager::~DownloadManager() {
  for (auto& d : running_) {
    // Stop reporting before the cancel, whose signals would find us gone.
    d->signals = {};
    webkit_download_cancel(d->download.get());
    if (d->part) discard_part_file(*d->part);
  }
}

void DownloadManager::forget(Download* download) {
  running_.remove_if([&](const auto& d) { return d.get() == download; });
}

void DownloadManager::fail(Download* d, const std::string& why) {
  d->failed = true;
  if (d->part) discard_part_file(*d->part);
  d->part.reset();
  strip_.failed(d->line, why);
  g_printerr("download failed: %s: %s\n", d->name.c_str(), why.c_str());
}

void DownloadManager::on_download_started(WebKitWebContext*, WebKitDownload* download,
                                          gpointer data) noexcept {
  auto* self = static_cast<DownloadManager*>(data);
  try {
    auto& d = self->running_.emplace_back(std::make_unique<Download>(
        Download{self, GObjectPtr<WebKitDownload>::ref(download), {}, {}, {}, {}, {}}));
    Download* raw = d.get();
    d->signals.connect(download, "decide-destination", G_CALLBACK(on_decide_destination), raw);
    d->signals.connect(download, "received-data", G_CALLBACK(on_received_data), raw);
    d->signals.connect(download, "failed", G_CALLBACK(on_failed), raw);
    d->signals.connect(download, "finished", G_CALLBACK(on_finished), raw);
  } catch (...) {
    webkit_download_cancel(download);
  }
}

gboolean DownloadManager::on_decide_destination(WebKitDownload* download, gchar* suggested,
                                                gpointer data) noexcept {
  auto* d = static_cast<Download*>(data);
  try {
    d->name = safe_file_name(suggested != nullptr ? suggested : "");
    d->line = d->owner->strip_.add(d->name, [download] { webkit_download_cancel(download); });
    auto part = create_part_file(download_folder(), d->name);
    if (!part) {
      d->owner->fail(d, part.error().describe());
      webkit_download_cancel(download);
      return TRUE;
    }
    d->part = *part;
    gchar* uri = g_filename_to_uri(part->c_str(), nullptr, nullptr);
    // The engine writes into the empty file just made for it: the only file
    // it may replace is its own.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, uri);
    g_free(uri);
  } catch (...) {
    webkit_download_cancel(download);
  }
  return TRUE;
}

void DownloadManager::on_received_data(WebKitDownload* download, guint64, gpointer data) noexcept {
  auto* d = static_cast<Download*>(data);
  if (d->line == nullptr) return;
  try {
    guint64 received = webkit_download_get_received_data_length(download);
    WebKitURIResponse* response = webkit_download_get_response(download);
    guint64 total = response != nullptr ? webkit_uri_response_get_content_length(response) : 0;
    if (total > 0)
      d->owner->strip_.progress(
          d->line, static_cast<double>(received) / static_cast<double>(total),
          // TRANSLATORS: a download's progress, "1.2 MB of 3.4 MB".
          printf_text(_("%s of %s"), size_text(received).c_str(), size_text(total).c_str()));
    else
      d->owner->strip_.progress(d->line, -1, size_text(received));
  } catch (...) {
  }
}

void DownloadManager::on_failed(WebKitDownload*, GError* error, gpointer data) noexcept {
  auto* d = static_cast<Download*>(data);
  if (d->failed) return;  // already told, before the engine was stopped
  try {
    if (d->name.empty()) d->name = safe_file_name("");
    if (d->line == nullptr) d->line = d->owner->strip_.add(d->name, {});
    bool cancelled = g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
    // TRANSLATORS: a download's state once the user stopped it.
    const char* stopped = _("Cancelled");
    // TRANSLATORS: a download's state; %s is the reason the engine gives.
    d->owner->fail(d, cancelled ? std::string(stopped) : printf_text(_("Failed: %s"), error->message));
  } catch (...) {
  }
}

void DownloadManager::on_finished(WebKitDownload*, gpointer data) noexcept {
  auto* d = static_cast<Download*>(data);
  DownloadManager* self = d->owner;
  try {
    if (!d->failed && d->part) {
      auto saved = publish_part_file(*d->part, d->name);
      if (saved) {
        self->strip_.done(d->line, *saved);
      } else {
        // The data is whole: it stays under its temporary name, and says so.
        // TRANSLATORS: a finished download that could not take its name; the
        // first %s is why, the second the file's temporary name.
        self->strip_.failed(d->line, printf_text(_("%s; kept as %s"), saved.error().describe().c_str(),
                                                 d->part->filename().c_str()));
        g_printerr("download failed: %s: %s\n", d->name.c_str(), saved.error().describe().c_str());
      }
    }
  } catch (...) {
  }
  self->forget(d);
}

}  // namespace qovra::gtk
