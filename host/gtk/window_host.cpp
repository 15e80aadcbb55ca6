#include "host/gtk/window_host.hpp"

#include <memory>
#include <string>

#include "host/gtk/border_resize.hpp"
#include "host/gtk/browser_keys.hpp"
#include "host/gtk/download_manager.hpp"
#include "host/gtk/find_bar.hpp"
#include "host/gtk/permission_prompt.hpp"
#include "host/gtk/popup_windows.hpp"
#include "host/gtk/profile.hpp"
#include "host/gtk/sandbox_problem_view.hpp"

namespace qovra::gtk {

namespace {

GdkPixbuf* icon_pixbuf(const RgbaIcon& icon) {
  // The pixels outlive every window, so they are borrowed. A pixbuf over
  // read-only bytes would copy its megabyte of pixels the first time GDK
  // reads them; GDK only reads a window icon, never writes it.
  return gdk_pixbuf_new_from_data(const_cast<guchar*>(icon.rgba.data()), GDK_COLORSPACE_RGB, TRUE, 8,
                                  static_cast<int>(icon.width), static_cast<int>(icon.height),
                                  static_cast<int>(icon.width) * 4, nullptr, nullptr);
}

}  // namespace

Result<std::unique_ptr<GtkWindowHost>> GtkWindowHost::create(const WindowDescription& description,
                                                             WindowCallbacks callbacks, UiDispatcher& ui,
                                                             ThemeWatch& theme, SandboxCheck& sandbox,
                                                             DictionarySearch& dictionaries) {
  std::unique_ptr<GtkWindowHost> host(
      new GtkWindowHost(description, std::move(callbacks), ui, theme, sandbox, dictionaries));
  if (auto built = host->build(description); !built) return Unexpected(std::move(built).error());
  return host;
}

GtkWindowHost::GtkWindowHost(const WindowDescription& description, WindowCallbacks callbacks,
                             UiDispatcher& ui, ThemeWatch& theme, SandboxCheck& sandbox,
                             DictionarySearch& dictionaries)
    : notices_(std::move(callbacks), ui),
      theme_(theme),
      sandbox_(sandbox),
      dictionaries_(dictionaries),
      start_url_(description.start_url),
      settings_(description.settings),
      scripts_([this](const std::string& script) {
        if (web_view_ && page_started_) web_view_->evaluate(script);
      }) {}

GtkWindowHost::~GtkWindowHost() {
  notices_.silence();
  if (view() != nullptr) gtk_widget_destroy(window_.get());
}

Result<void> GtkWindowHost::build(const WindowDescription& description) {
  context_ = make_profile(description, dictionaries_);
  // Starts the network process and resolves the service's host while the
  // view and the window are built.
  if (GUri* start = g_uri_parse(description.start_url.c_str(), G_URI_FLAGS_NONE, nullptr)) {
    if (const char* host = g_uri_get_host(start); host != nullptr && *host != '\0')
      webkit_web_context_prefetch_dns(context_.get(), host);
    g_uri_unref(start);
  }
  auto web_view = WebView::create(description, context_.get(), notices_, [this](bool left_button_down) {
    if (view() != nullptr) on_border_notice(GTK_WINDOW(window_.get()), GTK_WIDGET(view()), left_button_down);
  });
  if (!web_view) return Unexpected(std::move(web_view).error());
  window_ = GObjectPtr<GtkWidget>::ref(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  web_view_ = std::move(*web_view);
  WebKitWebView* web_view_widget = view();
  // Bars laid over the web view leave its size, and the window's, alone.
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(web_view_widget));
  gtk_container_add(GTK_CONTAINER(window_.get()), overlay);
  downloads_ = std::make_unique<DownloadManager>(context_.get(), GTK_OVERLAY(overlay));
  if (description.data_folder) {
    permissions_ = std::make_unique<PermissionStore>(*description.data_folder / "permissions.json");
    if (auto problem = permissions_->load()) g_printerr("QovraChat: %s\n", problem->describe().c_str());
  }
  prompt_ = std::make_unique<PermissionPrompt>(web_view_widget, GTK_WINDOW(window_.get()), permissions_.get());
  popups_ = std::make_unique<PopupWindows>(
      web_view_widget, [store = permissions_.get()](WebKitWebView* view, GtkWindow* window) {
        return std::make_shared<PermissionPrompt>(view, window, store);
      });
  find_bar_ = std::make_unique<FindBar>(GTK_OVERLAY(overlay), web_view_widget);
  if (description.icon != nullptr && description.icon->width != 0) {
    GdkPixbuf* icon = icon_pixbuf(*description.icon);
    gtk_window_set_icon(GTK_WINDOW(window_.get()), icon);
    g_object_unref(icon);
  }
  apply_window_settings(description);
  connect_signals();
  theme_subscription_ = theme_.subscribe([this](Theme theme) { notices_.theme(theme); });

  recovery_ = std::make_unique<PageRecovery>(web_view_widget, description.start_url, [this] { notices_.page_gone(); });

  // The load starts the web process and its sandbox while GTK maps the
  // window; a page held back for the sandbox's problem waits for the window.
  const bool load_first = !sandbox_.problem();
  if (load_first) start_page();
  gtk_widget_show_all(window_.get());
  // What later notices are compared with: the window may be shown where it
  // was placed without any configure notice for it.
  WindowFrame shown = frame();
  notices_.shown(shown.inner_size, shown.outer_position);
  if (!load_first) start_page();
  // Focus on creation: the window is always created focused.
  gtk_window_present(GTK_WINDOW(window_.get()));
  notices_.built();
  return {};
}

void GtkWindowHost::start_page() {
  WebKitWebView* web_view = view();
  if (const auto& problem = sandbox_.problem()) {
    if (!sandbox_problem_) {
      sandbox_problem_ = std::make_unique<SandboxProblemView>(
          GTK_OVERLAY(gtk_widget_get_parent(GTK_WIDGET(web_view))), GTK_WIDGET(web_view),
          GTK_WINDOW(window_.get()), [this] {
            sandbox_.check_again();
            start_page();
          });
    }
    sandbox_problem_->show(*problem);
    return;
  }
  sandbox_problem_.reset();
  page_started_ = true;
  // Reload, print and history keys would start a web process.
  keys_ = std::make_unique<BrowserKeys>(GTK_WINDOW(window_.get()), web_view, *find_bar_);
  webkit_web_view_load_uri(web_view, start_url_.c_str());
  gtk_widget_grab_focus(GTK_WIDGET(web_view));
}

void GtkWindowHost::apply_window_settings(const WindowDescription& description) {
  const WindowSettings& s = description.settings;
  GtkWindow* window = GTK_WINDOW(window_.get());
  gtk_window_set_title(window, s.title.c_str());
  place_window(window, s);
  if (s.transparent) {
    GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_.get()));
    if (visual != nullptr) gtk_widget_set_visual(window_.get(), visual);
    gtk_widget_set_app_paintable(window_.get(), TRUE);
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view(), &clear);
  }
  if (s.theme) theme_.force(*s.theme);
}

void GtkWindowHost::connect_signals() {
  signals_.connect(window_.get(), "configure-event", G_CALLBACK(on_configure_event), this);
  signals_.connect(window_.get(), "delete-event", G_CALLBACK(on_delete_event), this);
  signals_.connect(window_.get(), "destroy", G_CALLBACK(on_destroy), this);
  signals_.connect(window_.get(), "notify::scale-factor", G_CALLBACK(on_scale_factor), this);
  // The view's own size: with client-side decorations the window's
  // surface also holds the title bar and the shadow.
  WebKitWebView* web_view = view();
  signals_.connect(web_view, "size-allocate", G_CALLBACK(on_view_allocated), this);
  signals_.connect(web_view, "close", G_CALLBACK(on_web_view_close), this);
  signals_.connect(web_view, "focus-in-event", G_CALLBACK(on_focus_in_event), this);
  signals_.connect(web_view, "focus-out-event", G_CALLBACK(on_focus_out_event), this);
  signals_.connect(web_view, "event", G_CALLBACK(on_event), this);
}

void GtkWindowHost::evaluate_script(std::string script) { scripts_.evaluate(std::move(script)); }

std::string GtkWindowHost::current_url() const { return web_view_ ? web_view_->current_url() : std::string(); }

void GtkWindowHost::on_view_allocated(GtkWidget*, GdkRectangle*, gpointer data) noexcept {
  auto* self = static_cast<GtkWindowHost*>(data);
  try {
    self->notices_.size(self->frame().inner_size);
  } catch (...) {
  }
}

gboolean GtkWindowHost::on_configure_event(GtkWidget*, GdkEventConfigure*, gpointer data) noexcept {
  auto* self = static_cast<GtkWindowHost*>(data);
  try {
    self->notices_.position(self->frame().outer_position);
  } catch (...) {
  }
  return FALSE;  // GTK sizes the child itself
}

gboolean GtkWindowHost::on_delete_event(GtkWidget*, GdkEvent*, gpointer data) noexcept {
  auto* self = static_cast<GtkWindowHost*>(data);
  try {
    if (self->notices_.close_requested()) return TRUE;  // a listener holds the window open
  } catch (...) {
  }
  return FALSE;  // GTK destroys the window
}

void GtkWindowHost::on_destroy(GtkWidget*, gpointer data) noexcept {
  auto* self = static_cast<GtkWindowHost*>(data);
  // The web view goes with the window: nothing may be evaluated in it now.
  if (self->web_view_) self->web_view_->gone();
  // The pop-ups end with the window that opened them.
  self->popups_.reset();
  self->sandbox_problem_.reset();
  self->prompt_.reset();
  self->recovery_.reset();
  self->downloads_.reset();
  self->keys_.reset();
  self->find_bar_.reset();
  try {
    self->notices_.destroyed();
  } catch (...) {
    self->notices_.silence();
  }
}

void GtkWindowHost::on_scale_factor(GObject*, GParamSpec*, gpointer data) noexcept {
  auto* self = static_cast<GtkWindowHost*>(data);
  try {
    // The view keeps its logical size, so GTK need not allocate it again;
    // in physical pixels it has changed all the same.
    self->notices_.scale(static_cast<double>(gtk_widget_get_scale_factor(self->window_.get())),
                         self->frame().inner_size);
  } catch (...) {
  }
}

void GtkWindowHost::on_web_view_close(WebKitWebView*, gpointer data) noexcept {
  // The page closes its own window: no close request, straight to destroy.
  gtk_widget_destroy(static_cast<GtkWindowHost*>(data)->window_.get());
}

gboolean GtkWindowHost::on_focus_in_event(GtkWidget*, GdkEvent*, gpointer data) noexcept {
  try {
    static_cast<GtkWindowHost*>(data)->notices_.focus(true);
  } catch (...) {
  }
  return FALSE;
}

gboolean GtkWindowHost::on_focus_out_event(GtkWidget*, GdkEvent*, gpointer data) noexcept {
  try {
    static_cast<GtkWindowHost*>(data)->notices_.focus(false);
  } catch (...) {
  }
  return FALSE;
}

gboolean GtkWindowHost::on_event(GtkWidget*, GdkEvent* event, gpointer) noexcept {
  // Touchpad pinch would zoom the page; zoom by keys and wheel is off in
  // WebKitGTK already.
  return gdk_event_get_event_type(event) == GDK_TOUCHPAD_PINCH;
}

}  // namespace qovra::gtk
