/*
 * Serves one setting, the colour scheme, on a message bus under the desktop portal's name, and
 * announces changes to it. The constructor starts a thread that connects, registers the object,
 * requests the name and then runs a GLib main loop, while the caller waits on a future for the
 * outcome. From then on on_call answers reads on that thread, and set stores a new value and emits
 * the signal from the caller's thread. The destructor stops the loop and joins the thread before
 * the shared State goes away.
 */
#include "support/fake_portal.hpp"

#include <gio/gio.h>

#include <atomic>
#include <future>
#include <stdexcept>

namespace qovra::e2e {

namespace {

constexpr const char* kName = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.Settings";
// GDBus checks incoming arguments against this description before it calls on_call, which is why
// the handler can unpack two strings without looking at their types.
constexpr const char* kIntrospection = R"(
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
  </interface>
</node>)";

}  // namespace

struct FakePortal::State {
  // Written by set on the caller's thread and read by on_call on the loop's thread, hence atomic.
  std::atomic<std::uint32_t> scheme;
  // Must stay declared before loop, whose initialiser uses it.
  GMainContext* context = g_main_context_new();
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  GDBusConnection* connection = nullptr;

  ~State() {
    if (connection != nullptr) g_object_unref(connection);
    g_main_loop_unref(loop);
    g_main_context_unref(context);
  }

  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* state = static_cast<State*>(data);
    const gchar* ns = nullptr;
    const gchar* key = nullptr;
    // The & in the format borrows the strings from parameters, so they are not freed here.
    g_variant_get(parameters, "(&s&s)", &ns, &key);
    if (std::string(method) != "Read" || std::string(ns) != "org.freedesktop.appearance" ||
        std::string(key) != "color-scheme") {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                                 "no such setting");
      return;
    }
    // The real portal wraps the value in one more variant.
    GVariant* value = g_variant_new_variant(g_variant_new_uint32(state->scheme));
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
  }
};

FakePortal::FakePortal(const std::string& address, ColorScheme initial) : state_(std::make_unique<State>()) {
  state_->scheme = static_cast<std::uint32_t>(initial);
  std::promise<bool> owned;
  auto ready = owned.get_future();
  thread_ = std::thread([this, address, &owned] {
    State& s = *state_;
    // GDBus delivers method calls to the context that is the thread's default at registration, so
    // this push has to come before the object is registered, or the loop below would not dispatch
    // on_call.
    g_main_context_push_thread_default(s.context);
    s.connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    bool ok = s.connection != nullptr;
    if (ok) {
      GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
      static const GDBusInterfaceVTable vtable = {State::on_call, nullptr, nullptr, {}};
      // The object is registered before the name is requested, so a client that sees the name
      // appear already finds the setting behind it.
      ok = g_dbus_connection_register_object(s.connection, kPath, node->interfaces[0], &vtable, &s, nullptr,
                                             nullptr) != 0;
      g_dbus_node_info_unref(node);
      GVariant* reply = g_dbus_connection_call_sync(
          s.connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", kName, 4u /* do not queue */), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
          nullptr, nullptr);
      guint32 result = 0;
      if (reply != nullptr) {
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
      }
      ok = ok && result == 1;  // primary owner
    }
    owned.set_value(ok);
    if (ok) g_main_loop_run(s.loop);
    g_main_context_pop_thread_default(s.context);
  });
  if (!ready.get()) {
    g_main_loop_quit(state_->loop);
    // The thread has skipped the loop and is ending; it is joined because destroying a joinable
    // std::thread terminates the program.
    thread_.join();
    throw std::runtime_error("the fake portal cannot own its name");
  }
}

FakePortal::~FakePortal() {
  g_main_loop_quit(state_->loop);
  thread_.join();
}

void FakePortal::set(ColorScheme scheme) {
  // Stored before the signal goes out, so a client that answers the signal with a Read gets the
  // new value.
  state_->scheme = static_cast<std::uint32_t>(scheme);
  g_dbus_connection_emit_signal(state_->connection, nullptr, kPath, kInterface, "SettingChanged",
                                g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme",
                                              g_variant_new_uint32(static_cast<std::uint32_t>(scheme))),
                                nullptr);
  g_dbus_connection_flush_sync(state_->connection, nullptr, nullptr);
}

}  // namespace qovra::e2e
