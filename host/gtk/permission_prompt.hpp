#pragma once
// Asks the user, in a native dialog that names the site, whether a page may
// use what it asks for (microphone, camera, screen, location, clipboard,
// pointer lock, protected media, device names, its data inside another
// site), and remembers the answer per origin and kind in the profile, so
// that the site asks once. Notification requests are left to the engine,
// which denies them: the page's notification interface is the bridge's.
// UI thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "host/gtk/gobject_ptr.hpp"
#include "host/permission_store.hpp"

namespace qovra::gtk {

class PermissionPrompt {
 public:
  // Answers the requests of `view`, with dialogs over `parent`. `store` may
  // be null (no profile): then every request asks. All three must outlive
  // this object.
  PermissionPrompt(WebKitWebView* view, GtkWindow* parent, PermissionStore* store);
  // Requests still waiting for an answer are denied, and not remembered.
  ~PermissionPrompt();
  PermissionPrompt(const PermissionPrompt&) = delete;
  PermissionPrompt& operator=(const PermissionPrompt&) = delete;
  PermissionPrompt(PermissionPrompt&&) = delete;
  PermissionPrompt& operator=(PermissionPrompt&&) = delete;

 private:
  struct Pending {
    PermissionPrompt* owner;
    GObjectPtr<WebKitPermissionRequest> request;
    std::string origin;
    std::vector<std::string> kinds;
    GtkWidget* dialog = nullptr;  // owned by GTK as a top-level; null once destroyed
    SignalConnections signals;
  };

  void ask(WebKitPermissionRequest* request, std::string origin, std::vector<std::string> kinds,
           const std::string& question);
  void settle(Pending* pending, bool allow, bool remember);
  void settle_answered();

  static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request,
                                        gpointer self) noexcept;
  static gboolean on_query_permission_state(WebKitWebView*, WebKitPermissionStateQuery* query,
                                            gpointer self) noexcept;
  static void on_response(GtkDialog*, gint response, gpointer pending) noexcept;
  static void on_dialog_destroy(GtkWidget*, gpointer pending) noexcept;

  WebKitWebView* view_;
  GtkWindow* parent_;
  PermissionStore* store_;
  std::list<std::unique_ptr<Pending>> pending_;
  SignalConnections signals_;
};

}  // namespace qovra::gtk
