#pragma once
// The engine's own memory handling, set for one page that stays open for
// days: its processes give memory back while a session goes on, instead of
// only near the machine's limit. UI thread only.

#include <webkit2/webkit2.h>

#include <memory>

namespace qovra::gtk {

struct MemoryPressureSettingsFree {
  void operator()(WebKitMemoryPressureSettings* settings) const noexcept {
    webkit_memory_pressure_settings_free(settings);
  }
};
using MemoryPressureSettingsPtr = std::unique_ptr<WebKitMemoryPressureSettings, MemoryPressureSettingsFree>;

// What a web context's construction takes for its web processes.
MemoryPressureSettingsPtr web_process_memory_settings();
// For the network processes of every data manager made after this call.
void limit_network_process_memory();
// The caches a single-application window needs: no pages kept for going
// back to other sites, a small memory cache.
void set_cache_model(WebKitWebContext* context);

}  // namespace qovra::gtk
