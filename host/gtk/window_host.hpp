#pragma once
// One GtkWindow, with its web view and the GTK-only features around it:
// the platform side of one host window, turning the window's signals into
// its notices. Created, used and destroyed on the UI thread.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>

#include "host/gtk/gobject_ptr.hpp"
#include "host/gtk/page_recovery.hpp"
#include "host/platform.hpp"
#include "host/gtk/sandbox.hpp"
#include "host/gtk/spelling.hpp"
#include "host/script_batch.hpp"
#include "host/gtk/theme.hpp"
#include "host/gtk/placement.hpp"
#include "host/gtk/web_view.hpp"
#include "host/permission_store.hpp"
#include "host/window_notices.hpp"

namespace qovra::gtk {

class BrowserKeys;
class DownloadManager;
class FindBar;
class PermissionPrompt;
class PopupWindows;
class SandboxProblemView;

class GtkWindowHost final : public WindowHost {
 public:
  // Builds the window and its web view, shows the window and starts the
  // first navigation, or tells why no page can be shown safely. `ui`,
  // `theme`, `sandbox` and `dictionaries` must outlive the host.
  static Result<std::unique_ptr<GtkWindowHost>> create(const WindowDescription& description,
                                                       WindowCallbacks callbacks, UiDispatcher& ui,
                                                       ThemeWatch& theme, SandboxCheck& sandbox,
                                                       DictionarySearch& dictionaries);
  ~GtkWindowHost() override;
  GtkWindowHost(const GtkWindowHost&) = delete;
  GtkWindowHost& operator=(const GtkWindowHost&) = delete;
  GtkWindowHost(GtkWindowHost&&) = delete;
  GtkWindowHost& operator=(GtkWindowHost&&) = delete;

  void evaluate_script(std::string script) override;
  std::string current_url() const override;
  QueryAnswer answer(WindowQuery query) const override;

 private:
  GtkWindowHost(const WindowDescription& description, WindowCallbacks callbacks, UiDispatcher& ui,
                ThemeWatch& theme, SandboxCheck& sandbox, DictionarySearch& dictionaries);
  Result<void> build(const WindowDescription& description);
  // Loads the first page, unless the sandbox cannot start; then the window
  // says why and tries again on the user's word.
  void start_page();
  void apply_window_settings(const WindowDescription& description);
  void connect_signals();
  WebKitWebView* view() const noexcept { return web_view_ ? web_view_->view() : nullptr; }

  WindowFrame frame() const;
  double scale_factor() const;

  static gboolean on_configure_event(GtkWidget*, GdkEventConfigure*, gpointer self) noexcept;
  static void on_view_allocated(GtkWidget*, GdkRectangle*, gpointer self) noexcept;
  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self) noexcept;
  static void on_destroy(GtkWidget*, gpointer self) noexcept;
  static void on_scale_factor(GObject*, GParamSpec*, gpointer self) noexcept;
  static void on_web_view_close(WebKitWebView*, gpointer self) noexcept;
  static gboolean on_focus_in_event(GtkWidget*, GdkEvent*, gpointer self) noexcept;
  static gboolean on_focus_out_event(GtkWidget*, GdkEvent*, gpointer self) noexcept;
  static gboolean on_event(GtkWidget*, GdkEvent*, gpointer self) noexcept;

  // What survives the window for work already posted to the loop.
  WindowNotices notices_;
  ThemeWatch& theme_;
  SandboxCheck& sandbox_;
  DictionarySearch& dictionaries_;
  std::string start_url_;
  // Nothing may start a web process before the page starts: the engine
  // ends the program when the sandbox cannot start one.
  bool page_started_ = false;
  WindowSettings settings_;
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<GtkWidget> window_;  // our own reference, so the widget outlives its destruction
  std::unique_ptr<WebView> web_view_;
  std::unique_ptr<PageRecovery> recovery_;
  std::unique_ptr<DownloadManager> downloads_;
  std::unique_ptr<PermissionStore> permissions_;  // none without a profile folder
  std::unique_ptr<PermissionPrompt> prompt_;
  std::unique_ptr<PopupWindows> popups_;
  std::unique_ptr<FindBar> find_bar_;
  std::unique_ptr<BrowserKeys> keys_;
  std::unique_ptr<SandboxProblemView> sandbox_problem_;
  ThemeWatch::Subscription theme_subscription_;
  ScriptQueue scripts_;
  SignalConnections signals_;
};

}  // namespace qovra::gtk
