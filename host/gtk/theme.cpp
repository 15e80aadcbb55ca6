/*
 * Merges two sources, GtkSettings and the desktop portal, into one light or dark value and tells
 * listeners when it changes. The constructor reads GtkSettings at once and asks the portal
 * asynchronously: proxy first, then a Read, then change signals. Both sources end in update(),
 * where a portal preference wins over GtkSettings and is written back to them through force().
 * That write notifies, so update() can run again inside itself.
 */
#include "host/gtk/theme.hpp"

#include <string_view>

namespace qovra::gtk {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kPortalSettings = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";
constexpr guint32 kPortalDark = 1;
constexpr guint32 kPortalLight = 2;

}  // namespace

// The old listener goes before the new one is taken over. Clearing other.watch_ leaves other's
// destructor nothing to erase, and the list iterator stays valid while other listeners come and
// go.
ThemeWatch::Subscription& ThemeWatch::Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    if (watch_ != nullptr) watch_->listeners_.erase(it_);
    watch_ = std::exchange(other.watch_, nullptr);
    it_ = other.it_;
  }
  return *this;
}

// The ThemeWatch must still exist here, as this reaches into its list.
ThemeWatch::Subscription::~Subscription() {
  if (watch_ != nullptr) watch_->listeners_.erase(it_);
}

ThemeWatch::ThemeWatch() : settings_(gtk_settings_get_default()), cancellable_(g_cancellable_new()) {
  // Read before any signal is connected, so the starting value is not announced as a change.
  current_ = from_settings();
  signals_.connect(settings_, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(on_settings_changed), this);
  signals_.connect(settings_, "notify::gtk-theme-name", G_CALLBACK(on_settings_changed), this);
  watch_portal();
}

// Portal calls still pending now finish with an error, and their callbacks return before using the
// pointer to this object.
ThemeWatch::~ThemeWatch() { g_cancellable_cancel(cancellable_.get()); }

ThemeWatch::Subscription ThemeWatch::subscribe(Listener listener) {
  listeners_.push_back(std::move(listener));
  return Subscription(this, std::prev(listeners_.end()));
}

void ThemeWatch::force(Theme theme) {
  gboolean prefer_dark = FALSE;
  g_object_get(settings_, "gtk-application-prefer-dark-theme", &prefer_dark, nullptr);
  gboolean wanted = theme == Theme::Dark;
  // Setting the same value would notify again, and the notice calls here.
  if (prefer_dark != wanted) g_object_set(settings_, "gtk-application-prefer-dark-theme", wanted, nullptr);
}

// Dark if the application prefers it or the theme's name says so: "Adwaita-dark" is dark even when
// the preference is FALSE. The name is our copy, freed only after the view on it was last used.
Theme ThemeWatch::from_settings() const {
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  g_object_get(settings_, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name, nullptr);
  std::string_view theme_name = name != nullptr ? name : "";
  bool dark = prefer_dark || theme_name.ends_with("-dark") || theme_name.ends_with(":dark");
  g_free(name);
  return dark ? Theme::Dark : Theme::Light;
}

// Say current_ is Light, the portal says 1 and GtkSettings say light. force(Dark) notifies at
// once, and the inner update() finds GtkSettings dark, sets current_ and calls the listeners; back
// in the outer call theme equals current_, so they hear it once. With no portal value, neither
// comparison below matches.
void ThemeWatch::update() {
  Theme theme = from_settings();
  if (portal_scheme_ == kPortalDark) theme = Theme::Dark;
  if (portal_scheme_ == kPortalLight) theme = Theme::Light;
  // The portal speaks for desktops whose GTK 3 theme does not change; the
  // web engine only listens to GtkSettings, so tell it there.
  if (theme != from_settings()) force(theme);
  if (theme == current_) return;
  // Set before the listeners run, so one that asks current() gets the new value.
  current_ = theme;
  // A listener may drop its own subscription while it runs.
  for (auto it = listeners_.begin(); it != listeners_.end();) {
    auto& listener = *it++;
    listener(theme);
  }
}

void ThemeWatch::on_settings_changed(GObject*, GParamSpec*, gpointer self) noexcept {
  // An exception must not unwind through GLib's C code, and leaving a noexcept function would end
  // the program.
  try {
    static_cast<ThemeWatch*>(self)->update();
  } catch (...) {
  }
}

void ThemeWatch::watch_portal() {
  // Only a bus that is already there: never start one for this.
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) return;
  // Asynchronous, so start-up does not wait for the bus. Properties are not loaded, as only Read
  // and the change signal are used.
  g_dbus_proxy_new_for_bus(G_BUS_TYPE_SESSION, G_DBUS_PROXY_FLAGS_DO_NOT_LOAD_PROPERTIES, nullptr, kPortalName,
                           kPortalPath, kPortalSettings, cancellable_.get(), on_portal_proxy, this);
}

void ThemeWatch::on_portal_proxy(GObject*, GAsyncResult* result, gpointer data) noexcept {
  GErrorPtr error;
  GDBusProxy* proxy = g_dbus_proxy_new_for_bus_finish(result, error.out());
  if (proxy == nullptr) return;  // cancelled (data is gone) or no bus: GtkSettings alone decide
  auto* self = static_cast<ThemeWatch*>(data);
  self->portal_.reset(proxy);
  // Connected before Read is sent, so a change in between is not missed.
  self->signals_.connect(proxy, "g-signal", G_CALLBACK(on_portal_signal), self);
  g_dbus_proxy_call(proxy, "Read", g_variant_new("(ss)", kAppearance, kColorScheme), G_DBUS_CALL_FLAGS_NONE, -1,
                    self->cancellable_.get(), on_portal_read, self);
}

void ThemeWatch::on_portal_read(GObject* proxy, GAsyncResult* result, gpointer data) noexcept {
  GErrorPtr error;
  GVariant* reply = g_dbus_proxy_call_finish(G_DBUS_PROXY(proxy), result, error.out());
  if (reply == nullptr) return;  // no portal, or no such setting
  try {
    // Read answers (v), whose value is itself wrapped once more in a variant.
    GVariant* outer = nullptr;
    g_variant_get(reply, "(v)", &outer);
    // A reply (<<uint32 1>>,) leaves <uint32 1> in outer and uint32 1 in value. A reply wrapped
    // only once already has the number in outer; the extra reference then keeps the two unrefs
    // below balanced.
    GVariant* value = g_variant_is_of_type(outer, G_VARIANT_TYPE_VARIANT) ? g_variant_get_variant(outer)
                                                                           : g_variant_ref(outer);
    static_cast<ThemeWatch*>(data)->take_portal_value(value);
    g_variant_unref(value);
    g_variant_unref(outer);
  } catch (...) {
  }
  g_variant_unref(reply);
}

void ThemeWatch::on_portal_signal(GDBusProxy*, gchar*, gchar* signal, GVariant* parameters, gpointer data) noexcept {
  if (std::string_view(signal) != "SettingChanged") return;
  // Unpacking with a format that does not match the type is an error in GLib, so the type is
  // tested first.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const gchar* ns = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  // "&s" lends pointers into parameters, which are not freed; "v" hands over a reference, dropped
  // at the end.
  g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
  try {
    if (std::string_view(ns) == kAppearance && std::string_view(key) == kColorScheme)
      static_cast<ThemeWatch*>(data)->take_portal_value(value);
  } catch (...) {
  }
  g_variant_unref(value);
}

void ThemeWatch::take_portal_value(GVariant* value) {
  // Any other type is ignored and the last known scheme stays.
  if (!g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) return;
  portal_scheme_ = g_variant_get_uint32(value);
  update();
}

}  // namespace qovra::gtk
