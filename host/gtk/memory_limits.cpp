#include "host/gtk/memory_limits.hpp"

namespace qovra::gtk {

namespace {

// The engine measures each process against a limit (its default is the
// machine's memory, at most 3 GB, so on a desktop it never acts before the
// machine is short). Below the limit, past a fraction of it, it drops what
// it can rebuild: caches at the conservative threshold, and at the strict
// one also the script engine's unused memory and the allocator's free
// pages. Past the kill threshold it ends the process, and the recovery
// reloads the page.
constexpr unsigned kWebLimitMb = 512;
constexpr double kWebConservative = 0.25;  // 128 MB
constexpr double kWebStrict = 0.5;         // 256 MB
constexpr double kWebKill = 4.0;           // 2 GB: a page out of control
constexpr unsigned kNetworkLimitMb = 256;
constexpr double kPollSeconds = 10;

MemoryPressureSettingsPtr settings(unsigned limit_mb, double conservative, double strict, double kill) {
  MemoryPressureSettingsPtr settings(webkit_memory_pressure_settings_new());
  webkit_memory_pressure_settings_set_memory_limit(settings.get(), limit_mb);
  // The engine refuses a conservative threshold at or above the strict one,
  // so the strict one moves first.
  webkit_memory_pressure_settings_set_strict_threshold(settings.get(), strict);
  webkit_memory_pressure_settings_set_conservative_threshold(settings.get(), conservative);
  webkit_memory_pressure_settings_set_kill_threshold(settings.get(), kill);
  webkit_memory_pressure_settings_set_poll_interval(settings.get(), kPollSeconds);
  return settings;
}

}  // namespace

MemoryPressureSettingsPtr web_process_memory_settings() {
  return settings(kWebLimitMb, kWebConservative, kWebStrict, kWebKill);
}

void limit_network_process_memory() {
  // Never killed: its end would take every download and the page's
  // connections with it.
  auto network = settings(kNetworkLimitMb, 0.33, 0.5, 0);
  webkit_website_data_manager_set_memory_pressure_settings(network.get());
}

void set_cache_model(WebKitWebContext* context) {
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
}

}  // namespace qovra::gtk
