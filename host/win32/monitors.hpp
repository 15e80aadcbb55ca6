#pragma once
// Monitor records from the window system, in physical pixels. UI thread.

#include <windows.h>

#include <optional>
#include <vector>

#include "host/window_query.hpp"

namespace qovra::win32 {

std::optional<Monitor> monitor_record(HMONITOR monitor);
// The monitor holding the largest part of `window`, or the nearest one.
std::optional<Monitor> current_monitor(HWND window);
// The monitor that holds the screen origin.
std::optional<Monitor> primary_monitor();
// In the order the system enumerates them.
std::vector<Monitor> all_monitors();

}  // namespace qovra::win32
