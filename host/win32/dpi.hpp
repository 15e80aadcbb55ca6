#pragma once
// Per-monitor DPI: the process's awareness, and the DPI of a window or a
// monitor. Every call the oldest supported Windows may lack is looked up at
// run time, with the older call as the fallback.

#include <windows.h>

namespace qovra::win32 {

inline constexpr UINT kBaseDpi = 96;

// Once per process, before the first window: per-monitor v2, else v1, else
// process-wide per-monitor, else system awareness. Refusals are ignored.
void make_process_dpi_aware() noexcept;

UINT window_dpi(HWND window) noexcept;
// The monitor's effective DPI, or 96 when the system cannot tell.
UINT monitor_dpi(HMONITOR monitor) noexcept;
inline double scale_of(UINT dpi) noexcept { return static_cast<double>(dpi) / kBaseDpi; }

// A system metric (a size in pixels) as it is at `dpi`.
int system_metric(int index, UINT dpi) noexcept;

// The outer rectangle whose client area is `client` at `dpi`.
RECT outer_for_client(RECT client, DWORD style, DWORD ex_style, UINT dpi) noexcept;

}  // namespace qovra::win32
