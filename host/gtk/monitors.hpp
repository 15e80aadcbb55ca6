#pragma once
// Monitor records from GDK, in physical pixels. UI thread only.

#include <gdk/gdk.h>

#include <optional>
#include <vector>

#include "host/window_query.hpp"

namespace qovra::gtk {

Monitor monitor_record(GdkMonitor* monitor);
// The monitor holding the largest part of `window`, or the nearest one.
std::optional<Monitor> current_monitor(GdkWindow* window);
// The primary monitor, or else the one holding the screen origin.
std::optional<Monitor> primary_monitor(GdkDisplay* display);
std::vector<Monitor> all_monitors(GdkDisplay* display);

}  // namespace qovra::gtk
