#include "host/gtk/window_host.hpp"

#include <cmath>
#include <memory>
#include <string>

#include "host/gtk/border_resize.hpp"
#include "host/gtk/browser_keys.hpp"
#include "host/gtk/download_manager.hpp"
#include "host/gtk/fake_devices.hpp"
#include "host/gtk/find_bar.hpp"
#include "host/gtk/memory_limits.hpp"
#include "host/gtk/permission_prompt.hpp"
#include "host/gtk/popup_windows.hpp"
#include "host/gtk/preferred_languages.hpp"
#include "host/gtk/sandbox_problem_view.hpp"
#include "host/gtk/spelling.hpp"
#include "host/gtk/local_protocol.hpp"
#include "host/page_text.hpp"
#include "resources/js_gtk_channel.hpp"
#include "resources/js_gtk_forwarder.hpp"

namespace qovra::gtk {

namespace {

// The script world that holds the bridge's message handler. Page scripts
// run in the main world of their frame and cannot reach it.
constexpr const char* kBridgeWorld = "qovra-bridge";
constexpr const char* kMessageHandler = "ipc";

void add_top_frame_script(WebKitUserContentManager* content, std::string_view source, const char* world) {
  std::string text = main_view_only(source);
  WebKitUserScript* script =
      world == nullptr ? webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
                       : webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                                          nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

// A context whose whole profile (cookies in SQLite, storage, caches) lives
// in `folder`, so the service's login survives restarts.
WebKitWebContext* new_context(const std::optional<std::filesystem::path>& folder) {
  limit_network_process_memory();
  MemoryPressureSettingsPtr memory = web_process_memory_settings();
  if (!folder)
    return WEBKIT_WEB_CONTEXT(
        g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", memory.get(), nullptr));
  std::string data = folder->string();
  std::string cache = (*folder / "cache").string();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  std::string cookies = (*folder / "cookies.sqlite").string();
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager),
                                               cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  WebKitWebContext* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager",
                                                              manager, "memory-pressure-settings",
                                                              memory.get(), nullptr));
  g_object_unref(manager);
  return context;
}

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
    : ui_(ui),
      theme_(theme),
      sandbox_(sandbox),
      dictionaries_(dictionaries),
      start_url_(description.start_url),
      reporter_(std::make_shared<WindowReporter>(WindowReporter{std::move(callbacks)})),
      settings_(description.settings),
      max_message_bytes_(description.max_message_bytes),
      scripts_([this](const std::string& script) { evaluate_now(script); }) {}

GtkWindowHost::~GtkWindowHost() {
  reporter_->alive = false;
  if (web_view_ != nullptr) gtk_widget_destroy(window_.get());
}

Result<void> GtkWindowHost::build(const WindowDescription& description) {
  context_.reset(new_context(description.data_folder));
  confine_web_processes(context_.get());
  set_cache_model(context_.get());
  enable_spell_checking(context_.get(), dictionaries_);
  set_preferred_languages(context_.get());
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
  for (const auto& scheme : description.schemes) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.scheme.c_str());
    register_uri_scheme(context_.get(), scheme);
  }
  // Starts the network process and resolves the service's host while the
  // view and the window are built.
  if (GUri* start = g_uri_parse(description.start_url.c_str(), G_URI_FLAGS_NONE, nullptr)) {
    if (const char* host = g_uri_get_host(start); host != nullptr && *host != '\0')
      webkit_web_context_prefetch_dns(context_.get(), host);
    g_uri_unref(start);
  }

  content_.reset(webkit_user_content_manager_new());
  // The forwarder first, so that it listens before any page script posts.
  auto forwarder = std::string(resources::js_gtk_forwarder) + "(" + std::to_string(max_message_bytes_) + ");";
  add_top_frame_script(content_.get(), forwarder, kBridgeWorld);
  add_top_frame_script(content_.get(), resources::js_gtk_channel, nullptr);
  for (const auto& script : description.scripts) add_top_frame_script(content_.get(), script, nullptr);
  signals_.connect(content_.get(), "script-message-received::ipc", G_CALLBACK(on_script_message), this);
  if (!webkit_user_content_manager_register_script_message_handler_in_world(content_.get(), kMessageHandler,
                                                                            kBridgeWorld))
    return fail("the web view's message handler cannot be registered");

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  mark_main_view(settings);
  // Camera and microphone for pages that ask; the prompt asks the user.
  webkit_settings_set_enable_media_stream(settings, TRUE);
  // The engine cannot read an accelerated canvas back into a print
  // document: it prints as a black box. Drawn on the CPU it prints as shown.
  webkit_settings_set_enable_2d_canvas_acceleration(settings, FALSE);
  use_fake_devices(context_.get(), settings);
  if (description.settings.user_agent)
    webkit_settings_set_user_agent(settings, description.settings.user_agent->c_str());

  window_ = GObjectPtr<GtkWidget>::ref(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  web_view_ =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                   "user-content-manager", content_.get(), "settings", settings, nullptr));
  g_object_unref(settings);
  // Bars laid over the web view leave its size, and the window's, alone.
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(web_view_));
  gtk_container_add(GTK_CONTAINER(window_.get()), overlay);
  downloads_ = std::make_unique<DownloadManager>(context_.get(), GTK_OVERLAY(overlay));
  if (description.data_folder) {
    permissions_ = std::make_unique<PermissionStore>(*description.data_folder / "permissions.json");
    if (auto problem = permissions_->load()) g_printerr("QovraChat: %s\n", problem->describe().c_str());
  }
  prompt_ = std::make_unique<PermissionPrompt>(web_view_, GTK_WINDOW(window_.get()), permissions_.get());
  popups_ = std::make_unique<PopupWindows>(
      web_view_, [store = permissions_.get()](WebKitWebView* view, GtkWindow* window) {
        return std::make_shared<PermissionPrompt>(view, window, store);
      });
  find_bar_ = std::make_unique<FindBar>(GTK_OVERLAY(overlay), web_view_);
  if (description.icon != nullptr && description.icon->width != 0) {
    GdkPixbuf* icon = icon_pixbuf(*description.icon);
    gtk_window_set_icon(GTK_WINDOW(window_.get()), icon);
    g_object_unref(icon);
  }
  apply_window_settings(description);
  connect_signals();
  if (description.settings.file_drop) {
    drop_target_ = std::make_unique<DropTarget>(GTK_WIDGET(web_view_), [this](FileDropNotice notice) {
      report(window_event::FileDrop{std::move(notice)});
    });
  } else {
    gtk_drag_dest_unset(GTK_WIDGET(web_view_));
  }
  theme_subscription_ = theme_.subscribe([this](Theme theme) { report(window_event::ThemeChanged{theme}); });

  recovery_ = std::make_unique<PageRecovery>(web_view_, description.start_url, [reporter = reporter_.get()] {
    if (reporter->alive && reporter->callbacks.on_page_gone) reporter->callbacks.on_page_gone();
  });

  // The load starts the web process and its sandbox while GTK maps the
  // window; a page held back for the sandbox's problem waits for the window.
  const bool load_first = !sandbox_.problem();
  if (load_first) start_page();
  gtk_widget_show_all(window_.get());
  // What later notices are compared with: the window may be shown where it
  // was placed without any configure notice for it.
  WindowFrame shown = frame();
  last_size_ = shown.inner_size;
  last_position_ = shown.outer_position;
  if (!load_first) start_page();
  // Focus on creation: the window is always created focused.
  gtk_window_present(GTK_WINDOW(window_.get()));
  return {};
}

void GtkWindowHost::start_page() {
  if (const auto& problem = sandbox_.problem()) {
    if (!sandbox_problem_) {
      sandbox_problem_ = std::make_unique<SandboxProblemView>(
          GTK_OVERLAY(gtk_widget_get_parent(GTK_WIDGET(web_view_))), GTK_WIDGET(web_view_),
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
  keys_ = std::make_unique<BrowserKeys>(GTK_WINDOW(window_.get()), web_view_, *find_bar_);
  webkit_web_view_load_uri(web_view_, start_url_.c_str());
  gtk_widget_grab_focus(GTK_WIDGET(web_view_));
}

void GtkWindowHost::apply_window_settings(const WindowDescription& description) {
  const WindowSettings& s = description.settings;
  GtkWindow* window = GTK_WINDOW(window_.get());
  gtk_window_set_title(window, s.title.c_str());
  // GTK sizes in logical pixels and scales by the monitor itself.
  gtk_window_set_default_size(window, static_cast<int>(std::lround(s.inner_width)),
                              static_cast<int>(std::lround(s.inner_height)));
  GdkGeometry hints{};
  int hint_mask = 0;
  if (s.min_width && s.min_height) {
    hints.min_width = static_cast<int>(std::lround(*s.min_width));
    hints.min_height = static_cast<int>(std::lround(*s.min_height));
    hint_mask |= GDK_HINT_MIN_SIZE;
  }
  if (s.max_width && s.max_height) {
    hints.max_width = static_cast<int>(std::lround(*s.max_width));
    hints.max_height = static_cast<int>(std::lround(*s.max_height));
    hint_mask |= GDK_HINT_MAX_SIZE;
  }
  if (hint_mask != 0)
    gtk_window_set_geometry_hints(window, nullptr, &hints, static_cast<GdkWindowHints>(hint_mask));
  if (s.x && s.y)
    gtk_window_move(window, static_cast<int>(std::lround(*s.x)), static_cast<int>(std::lround(*s.y)));
  if (s.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(window, s.resizable);
  gtk_window_set_deletable(window, s.closable);
  gtk_window_set_decorated(window, s.decorations);
  gtk_window_set_keep_above(window, s.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, s.skip_taskbar);
  if (s.maximized) gtk_window_maximize(window);
  if (s.fullscreen) gtk_window_fullscreen(window);
  if (s.transparent) {
    GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_.get()));
    if (visual != nullptr) gtk_widget_set_visual(window_.get(), visual);
    gtk_widget_set_app_paintable(window_.get(), TRUE);
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(web_view_, &clear);
  }
  if (s.theme) theme_.force(*s.theme);
  // Capture exclusion (content protection) has no X11 equivalent.
}

void GtkWindowHost::connect_signals() {
  signals_.connect(window_.get(), "configure-event", G_CALLBACK(on_configure_event), this);
  signals_.connect(window_.get(), "delete-event", G_CALLBACK(on_delete_event), this);
  signals_.connect(window_.get(), "destroy", G_CALLBACK(on_destroy), this);
  signals_.connect(window_.get(), "notify::scale-factor", G_CALLBACK(on_scale_factor), this);
  // The view's own size: with client-side decorations the window's
  // surface also holds the title bar and the shadow.
  signals_.connect(web_view_, "size-allocate", G_CALLBACK(on_view_allocated), this);
  signals_.connect(web_view_, "close", G_CALLBACK(on_web_view_close), this);
  signals_.connect(web_view_, "focus-in-event", G_CALLBACK(on_focus_in_event), this);
  signals_.connect(web_view_, "focus-out-event", G_CALLBACK(on_focus_out_event), this);
  signals_.connect(web_view_, "event", G_CALLBACK(on_event), this);
}

void GtkWindowHost::report(const WindowEvent& event) { reporter_->report(event); }

void GtkWindowHost::post_report(WindowEvent event) {
  // Handled after the engine's callback returns, by the loop.
  qovra::post_report(ui_, reporter_, std::move(event));
}

void GtkWindowHost::evaluate_script(std::string script) { scripts_.evaluate(std::move(script)); }

void GtkWindowHost::evaluate_now(const std::string& script) {
  if (web_view_ == nullptr || !page_started_) return;
  webkit_web_view_evaluate_javascript(web_view_, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

std::string GtkWindowHost::current_url() const {
  if (web_view_ == nullptr) return {};
  const gchar* uri = webkit_web_view_get_uri(web_view_);
  return uri != nullptr ? uri : "";
}

void GtkWindowHost::on_view_allocated(GtkWidget*, GdkRectangle*, gpointer data) noexcept {
  auto* self = static_cast<GtkWindowHost*>(data);
  try {
    PhysicalSize size = self->frame().inner_size;
    if (self->last_size_ != size) {
      self->last_size_ = size;
      self->report(window_event::Resized{size});
    }
  } catch (...) {
  }
}

gboolean GtkWindowHost::on_configure_event(GtkWidget*, GdkEventConfigure*, gpointer data) noexcept {
  auto* self = static_cast<GtkWindowHost*>(data);
  try {
    PhysicalPosition position = self->frame().outer_position;
    if (self->last_position_ != position) {
      self->last_position_ = position;
      self->report(window_event::Moved{position});
    }
  } catch (...) {
  }
  return FALSE;  // GTK sizes the child itself
}

gboolean GtkWindowHost::on_delete_event(GtkWidget*, GdkEvent*, gpointer data) noexcept {
  auto* self = static_cast<GtkWindowHost*>(data);
  try {
    if (self->reporter_->report(window_event::CloseRequested{})) return TRUE;  // a listener holds the window open
  } catch (...) {
  }
  return FALSE;  // GTK destroys the window
}

void GtkWindowHost::on_destroy(GtkWidget*, gpointer data) noexcept {
  auto* self = static_cast<GtkWindowHost*>(data);
  // The web view goes with the window: nothing may be evaluated in it now.
  self->web_view_ = nullptr;
  // The pop-ups end with the window that opened them.
  self->popups_.reset();
  self->sandbox_problem_.reset();
  self->prompt_.reset();
  self->drop_target_.reset();
  self->recovery_.reset();
  self->downloads_.reset();
  self->keys_.reset();
  self->find_bar_.reset();
  try {
    self->report(window_event::Destroyed{});
  } catch (...) {
  }
  self->reporter_->alive = false;
}

void GtkWindowHost::on_scale_factor(GObject*, GParamSpec*, gpointer data) noexcept {
  auto* self = static_cast<GtkWindowHost*>(data);
  try {
    int scale = gtk_widget_get_scale_factor(self->window_.get());
    if (self->last_scale_ == scale) return;
    self->last_scale_ = scale;
    PhysicalSize size = self->frame().inner_size;
    self->report(window_event::ScaleChanged{static_cast<double>(scale), size});
    // The view keeps its logical size, so GTK need not allocate it again;
    // in physical pixels it has changed all the same.
    if (self->last_size_ != size) {
      self->last_size_ = size;
      self->report(window_event::Resized{size});
    }
  } catch (...) {
  }
}

void GtkWindowHost::on_web_view_close(WebKitWebView*, gpointer data) noexcept {
  // The page closes its own window: no close request, straight to destroy.
  gtk_widget_destroy(static_cast<GtkWindowHost*>(data)->window_.get());
}

void GtkWindowHost::focus_changed(bool focused) {
  // GTK repeats focus-in when the window and then the view take focus.
  if (focused == focused_) return;
  focused_ = focused;
  if (focused)
    post_report(window_event::Focused{});
  else
    post_report(window_event::Blurred{});
}

gboolean GtkWindowHost::on_focus_in_event(GtkWidget*, GdkEvent*, gpointer data) noexcept {
  try {
    static_cast<GtkWindowHost*>(data)->focus_changed(true);
  } catch (...) {
  }
  return FALSE;
}

gboolean GtkWindowHost::on_focus_out_event(GtkWidget*, GdkEvent*, gpointer data) noexcept {
  try {
    static_cast<GtkWindowHost*>(data)->focus_changed(false);
  } catch (...) {
  }
  return FALSE;
}

gboolean GtkWindowHost::on_event(GtkWidget*, GdkEvent* event, gpointer) noexcept {
  // Touchpad pinch would zoom the page; zoom by keys and wheel is off in
  // WebKitGTK already.
  return gdk_event_get_event_type(event) == GDK_TOUCHPAD_PINCH;
}

void GtkWindowHost::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                      gpointer data) noexcept {
  auto* self = static_cast<GtkWindowHost*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  try {
    // The replies to all texts of one delivery reach the page together.
    ScriptBatch batch;
    if (!jsc_value_is_array(value)) return self->handle_page_text(value);
    // Texts posted together by the forwarder, in posting order.
    GObjectPtr<JSCValue> length(jsc_value_object_get_property(value, "length"));
    auto count = static_cast<guint>(jsc_value_to_int32(length.get()));
    for (guint i = 0; i < count; ++i) {
      GObjectPtr<JSCValue> text(jsc_value_object_get_property_at_index(value, i));
      self->handle_page_text(text.get());
    }
  } catch (...) {
  }
}

void GtkWindowHost::handle_page_text(JSCValue* value) noexcept {
  if (jsc_value_is_number(value)) return refuse_over_limit(jsc_value_to_double(value));
  if (!jsc_value_is_string(value)) return;  // not a text: dropped
  std::unique_ptr<GBytes, decltype(&g_bytes_unref)> bytes(jsc_value_to_string_as_bytes(value), g_bytes_unref);
  try {
    gsize length = 0;
    const auto* chars = static_cast<const char*>(g_bytes_get_data(bytes.get(), &length));
    std::string_view message(chars != nullptr ? chars : "", length);
    switch (classify_page_text(message, max_message_bytes_)) {
      case PageTextKind::LeftMouseDown:
      case PageTextKind::MouseMove:
        if (web_view_ != nullptr)
          on_border_notice(GTK_WINDOW(window_.get()), GTK_WIDGET(web_view_),
                           message == kLeftMouseDownText);
        break;
      case PageTextKind::OverLimit:
        // The forwarder keeps such texts back; one that came all the same
        // is refused alike.
        if (reporter_->alive && reporter_->callbacks.on_over_limit)
          reporter_->callbacks.on_over_limit(message.size());
        break;
      case PageTextKind::Bridge:
        if (reporter_->alive && reporter_->callbacks.on_message) reporter_->callbacks.on_message(message);
        break;
    }
  } catch (...) {
  }
}

void GtkWindowHost::refuse_over_limit(double bytes) noexcept {
  // Only the forwarder posts numbers: the length of a text it kept back.
  if (!(bytes > static_cast<double>(max_message_bytes_) && bytes <= 0x1p53 && bytes == std::floor(bytes))) return;
  if (reporter_->alive && reporter_->callbacks.on_over_limit)
    reporter_->callbacks.on_over_limit(static_cast<std::size_t>(bytes));
}

}  // namespace qovra::gtk
