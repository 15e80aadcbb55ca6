#pragma once
// The desktop's light or dark preference, watched for the whole process:
// GtkSettings, and the desktop portal's color-scheme when a portal answers.
// UI thread only.

#include <gtk/gtk.h>

#include <functional>
#include <list>
#include <optional>

#include "host/gtk/gobject_ptr.hpp"
#include "src/config/app_config.hpp"

namespace qovra::gtk {

class ThemeWatch {
 public:
  using Listener = std::function<void(Theme)>;

  // Keeps its listener registered while it lives.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(ThemeWatch* watch, std::list<Listener>::iterator it) : watch_(watch), it_(it) {}
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    Subscription& operator=(Subscription&& other) noexcept;
    ~Subscription();

   private:
    ThemeWatch* watch_ = nullptr;
    std::list<Listener>::iterator it_;
  };

  // After gtk_init.
  ThemeWatch();
  ~ThemeWatch();
  ThemeWatch(const ThemeWatch&) = delete;
  ThemeWatch& operator=(const ThemeWatch&) = delete;

  Theme current() const noexcept { return current_; }
  // `listener` hears every change of current(), not the current value.
  [[nodiscard]] Subscription subscribe(Listener listener);

  // Makes the web engines follow `theme` (WebKitGTK reads its colour scheme
  // from GtkSettings), for a configured theme.
  void force(Theme theme);

 private:
  Theme from_settings() const;
  void update();
  void watch_portal();

  static void on_settings_changed(GObject*, GParamSpec*, gpointer self) noexcept;
  static void on_portal_proxy(GObject*, GAsyncResult* result, gpointer self) noexcept;
  static void on_portal_read(GObject* proxy, GAsyncResult* result, gpointer self) noexcept;
  static void on_portal_signal(GDBusProxy*, gchar*, gchar* signal, GVariant* parameters, gpointer self) noexcept;
  void take_portal_value(GVariant* value);

  GtkSettings* settings_;
  Theme current_ = Theme::Light;
  // 1 dark, 2 light, anything else: no preference (GtkSettings decide).
  std::optional<guint32> portal_scheme_;
  GObjectPtr<GDBusProxy> portal_;
  GObjectPtr<GCancellable> cancellable_;
  std::list<Listener> listeners_;
  SignalConnections signals_;
};

}  // namespace qovra::gtk
