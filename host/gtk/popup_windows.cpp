#include "host/gtk/popup_windows.hpp"

#include <algorithm>
#include <utility>

namespace qovra::gtk {

namespace {

// A page that names no size gets a comfortable one; one that names a tiny
// size still gets a usable window.
constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;
constexpr int kMinimumWidth = 200;
constexpr int kMinimumHeight = 150;

GdkRectangle work_area_of(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  GdkMonitor* monitor = native != nullptr ? gdk_display_get_monitor_at_window(display, native)
                                          : gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area{0, 0, 1024, 768};
  if (monitor != nullptr) gdk_monitor_get_workarea(monitor, &area);
  return area;
}

// The page's wishes where they fit on the opener's monitor; otherwise the
// default size, centred over the opener.
void place(GtkWindow* popup, GtkWindow* opener, const GdkRectangle& wanted) {
  GdkRectangle area = work_area_of(opener);
  int width = wanted.width > 0 ? wanted.width : kDefaultWidth;
  int height = wanted.height > 0 ? wanted.height : kDefaultHeight;
  width = std::clamp(width, std::min(kMinimumWidth, area.width), std::max(area.width, 1));
  height = std::clamp(height, std::min(kMinimumHeight, area.height), std::max(area.height, 1));
  gtk_window_set_default_size(popup, width, height);

  int x = 0, y = 0;
  if (wanted.x != 0 || wanted.y != 0) {
    x = wanted.x;
    y = wanted.y;
  } else {
    int opener_x = 0, opener_y = 0, opener_width = 0, opener_height = 0;
    gtk_window_get_position(opener, &opener_x, &opener_y);
    gtk_window_get_size(opener, &opener_width, &opener_height);
    x = opener_x + (opener_width - width) / 2;
    y = opener_y + (opener_height - height) / 2;
  }
  // Never off screen: a window the user cannot reach is worse than one
  // slightly out of the page's place.
  x = std::clamp(x, area.x, std::max(area.x, area.x + area.width - width));
  y = std::clamp(y, area.y, std::max(area.y, area.y + area.height - height));
  gtk_window_move(popup, x, y);
}

// The opener's settings, but not the main view's mark.
WebKitSettings* popup_settings_like(WebKitSettings* opener) {
  WebKitSettings* settings = webkit_settings_new();
  guint count = 0;
  GParamSpec** properties = g_object_class_list_properties(G_OBJECT_GET_CLASS(opener), &count);
  for (guint i = 0; i < count; ++i) {
    GParamSpec* property = properties[i];
    // A deprecated setting does nothing but warn when it is read.
    if ((property->flags & G_PARAM_READWRITE) != G_PARAM_READWRITE ||
        (property->flags & (G_PARAM_CONSTRUCT_ONLY | G_PARAM_DEPRECATED)) != 0)
      continue;
    GValue value = G_VALUE_INIT;
    g_value_init(&value, property->value_type);
    g_object_get_property(G_OBJECT(opener), property->name, &value);
    g_object_set_property(G_OBJECT(settings), property->name, &value);
    g_value_unset(&value);
  }
  g_free(properties);
  webkit_settings_set_enable_media_capabilities(settings, FALSE);
  return settings;
}

// Clicks the link the context menu was opened on. Shadow roots that are
// open are looked into; a link elsewhere (in a frame) is not found.
constexpr const char* kClickLink = R"JS(
  let element = x >= 0 ? document.elementFromPoint(x, y) : null;
  while (element && element.shadowRoot) {
    const inner = element.shadowRoot.elementFromPoint(x, y);
    if (!inner || inner === element) break;
    element = inner;
  }
  let link = element ? element.closest('a') : null;
  if (!link || link.href !== href) link = [...document.links].find((a) => a.href === href);
  if (link) link.click();
  return !!link;
)JS";
// A world of its own: the page cannot change what the click finds.
constexpr const char* kMenuWorld = "qovra-context-menu";

}  // namespace

void mark_main_view(WebKitSettings* settings) {
  webkit_settings_set_enable_media_capabilities(settings, TRUE);
}

PopupWindows::PopupWindows(WebKitWebView* opener, Attach attach) : attach_(std::move(attach)) {
  signals_.connect(opener, "create", G_CALLBACK(on_create), this);
  signals_.connect(opener, "context-menu", G_CALLBACK(on_context_menu), this);
}

PopupWindows::~PopupWindows() {
  closing_ = true;
  for (auto& popup : popups_)
    if (popup->view != nullptr) gtk_widget_destroy(popup->window.get());
}

GtkWidget* PopupWindows::open(WebKitWebView* related) {
  // The engine runs the opener's scripts in a related view whatever
  // content manager it is given (see mark_main_view()); its own is empty
  // all the same, for an engine that honours it.
  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  GObjectPtr<WebKitSettings> popup_settings(popup_settings_like(webkit_web_view_get_settings(related)));
  auto* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager",
                                   content.get(), "settings", popup_settings.get(), nullptr));
  auto popup = std::make_unique<Popup>();
  popup->owner = this;
  popup->window = GObjectPtr<GtkWidget>::ref(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  popup->view = view;
  GtkWidget* opener_top = gtk_widget_get_toplevel(GTK_WIDGET(related));
  popup->opener_window = GTK_IS_WINDOW(opener_top) ? GTK_WINDOW(opener_top) : nullptr;
  GtkWindow* window = GTK_WINDOW(popup->window.get());
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));
  gtk_container_add(GTK_CONTAINER(window), overlay);
  popup->find_bar = std::make_unique<FindBar>(GTK_OVERLAY(overlay), view);
  popup->keys = std::make_unique<BrowserKeys>(window, view, *popup->find_bar);
  if (popup->opener_window != nullptr) {
    if (GdkPixbuf* icon = gtk_window_get_icon(popup->opener_window)) gtk_window_set_icon(window, icon);
  }

  Popup* raw = popup.get();
  raw->signals.connect(view, "ready-to-show", G_CALLBACK(on_ready_to_show), raw);
  raw->signals.connect(view, "notify::title", G_CALLBACK(on_title), raw);
  raw->signals.connect(view, "notify::uri", G_CALLBACK(on_title), raw);
  raw->signals.connect(view, "close", G_CALLBACK(on_close), raw);
  raw->signals.connect(view, "create", G_CALLBACK(on_create), this);
  raw->signals.connect(view, "context-menu", G_CALLBACK(on_context_menu), this);
  raw->signals.connect(popup->window.get(), "key-press-event", G_CALLBACK(on_key_press), raw);
  raw->opened_from_menu = std::exchange(menu_chosen_, false);
  raw->signals.connect(popup->window.get(), "destroy", G_CALLBACK(on_destroy), raw);
  if (attach_) raw->attached = attach_(view, window);
  popups_.push_back(std::move(popup));
  return GTK_WIDGET(view);
}

void PopupWindows::forget(Popup* popup) {
  if (closing_) return;
  popups_.remove_if([popup](const std::unique_ptr<Popup>& p) { return p.get() == popup; });
}

GtkWidget* PopupWindows::on_create(WebKitWebView* related, WebKitNavigationAction* navigation,
                                   gpointer data) noexcept {
  try {
    auto* self = static_cast<PopupWindows*>(data);
    // No window: the link's click makes the page do what it does with one.
    if (self->click_menu_link(related, navigation)) return nullptr;
    return self->open(related);
  } catch (...) {
    return nullptr;  // no window: the page's window.open gets null
  }
}

gboolean PopupWindows::on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event,
                                       WebKitHitTestResult* hit, gpointer data) noexcept {
  auto* self = static_cast<PopupWindows*>(data);
  try {
    self->menu_chosen_ = false;
    self->menu_link_.reset();
    self->menu_signals_ = std::make_unique<SignalConnections>();
    for (GList* item = webkit_context_menu_get_items(menu); item != nullptr; item = item->next) {
      auto* entry = static_cast<WebKitContextMenuItem*>(item->data);
      const auto action = webkit_context_menu_item_get_stock_action(entry);
      GAction* gaction = webkit_context_menu_item_get_gaction(entry);
      if (gaction == nullptr) continue;
      // The engine's own handler asks the page for the window first; its
      // answer comes back later, through "create".
      if (action == WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW) {
        self->menu_signals_->connect(gaction, "activate", G_CALLBACK(on_menu_new_window), self);
      } else if (action == WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK && hit != nullptr &&
                 webkit_hit_test_result_context_is_link(hit)) {
        // On a link that targets a new window, the engine's "Open Link"
        // asks for that window too; the link is clicked instead (below).
        MenuLink link{view, webkit_hit_test_result_get_link_uri(hit), -1, -1};
        double x = 0, y = 0;
        if (event != nullptr && gdk_event_get_coords(event, &x, &y)) {
          const double zoom = webkit_web_view_get_zoom_level(view);
          link.x = x / zoom;
          link.y = y / zoom;
        }
        self->menu_link_pending_ = std::move(link);
        self->menu_signals_->connect(gaction, "activate", G_CALLBACK(on_menu_open_link), self);
      }
    }
  } catch (...) {
  }
  return FALSE;  // the menu shows as the engine made it
}

void PopupWindows::on_menu_new_window(GAction*, GVariant*, gpointer data) noexcept {
  static_cast<PopupWindows*>(data)->menu_chosen_ = true;
}

void PopupWindows::on_menu_open_link(GAction*, GVariant*, gpointer data) noexcept {
  auto* self = static_cast<PopupWindows*>(data);
  self->menu_link_ = std::exchange(self->menu_link_pending_, std::nullopt);
}

bool PopupWindows::click_menu_link(WebKitWebView* related, WebKitNavigationAction* navigation) {
  if (!menu_link_ || menu_link_->view != related) return false;
  MenuLink link = std::move(*std::exchange(menu_link_, std::nullopt));
  WebKitURIRequest* request = navigation != nullptr ? webkit_navigation_action_get_request(navigation) : nullptr;
  const gchar* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  if (uri == nullptr || link.uri != uri) return false;
  // What a left click on the link does, the page's own handlers and the
  // bridge's included: the link under the pointer (or, from the keyboard,
  // the first with its address) is clicked.
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&arguments, "{sv}", "x", g_variant_new_double(link.x));
  g_variant_builder_add(&arguments, "{sv}", "y", g_variant_new_double(link.y));
  g_variant_builder_add(&arguments, "{sv}", "href", g_variant_new_string(link.uri.c_str()));
  webkit_web_view_call_async_javascript_function(related, kClickLink, -1, g_variant_builder_end(&arguments),
                                                 kMenuWorld, nullptr, nullptr, nullptr, nullptr);
  return true;
}

gboolean PopupWindows::on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) noexcept {
  // Ctrl+W closes a window the page opened, as in a browser, before the
  // page sees the key. The main window has no such key.
  guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  if (modifiers != GDK_CONTROL_MASK || gdk_keyval_to_lower(event->keyval) != GDK_KEY_w) return FALSE;
  gtk_window_close(GTK_WINDOW(static_cast<Popup*>(data)->window.get()));
  return TRUE;
}

void PopupWindows::on_ready_to_show(WebKitWebView* view, gpointer data) noexcept {
  auto* popup = static_cast<Popup*>(data);
  GdkRectangle wanted{};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &wanted);
  GtkWindow* window = GTK_WINDOW(popup->window.get());
  // The engine gives a window the user opens from the menu its smallest
  // size; it gets what a page's window.open without features gets: the
  // opener's size, over the opener.
  if (popup->opened_from_menu && popup->opener_window != nullptr) {
    wanted = GdkRectangle{};
    gtk_window_get_size(popup->opener_window, &wanted.width, &wanted.height);
  }
  if (popup->opener_window != nullptr)
    place(window, popup->opener_window, wanted);
  else
    gtk_window_set_default_size(window, kDefaultWidth, kDefaultHeight);
  on_title(nullptr, nullptr, popup);
  gtk_widget_show_all(GTK_WIDGET(window));
  gtk_window_present(window);
}

void PopupWindows::on_title(GObject*, GParamSpec*, gpointer data) noexcept {
  auto* popup = static_cast<Popup*>(data);
  if (popup->view == nullptr) return;
  // Until the page names itself, its address says what the window shows.
  const gchar* title = webkit_web_view_get_title(popup->view);
  if (title == nullptr || *title == '\0') title = webkit_web_view_get_uri(popup->view);
  gtk_window_set_title(GTK_WINDOW(popup->window.get()), title != nullptr ? title : "");
}

void PopupWindows::on_close(WebKitWebView*, gpointer data) noexcept {
  gtk_widget_destroy(static_cast<Popup*>(data)->window.get());
}

void PopupWindows::on_destroy(GtkWidget*, gpointer data) noexcept {
  auto* popup = static_cast<Popup*>(data);
  popup->view = nullptr;
  popup->attached.reset();
  popup->keys.reset();
  popup->find_bar.reset();
  // Last: this drops the pop-up's record, and with it this handler's data.
  popup->owner->forget(popup);
}

}  // namespace qovra::gtk
