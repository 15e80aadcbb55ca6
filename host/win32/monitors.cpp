/*
 * Converts monitor handles into Monitor records. The window, primary and enumeration queries
 * differ only in how they find a handle and share one conversion, which gives no record when the
 * handle is null or the system rejects it.
 */
#include "host/win32/monitors.hpp"

#include "host/win32/dpi.hpp"
#include "host/win32/wide_text.hpp"

namespace qovra::win32 {

std::optional<Monitor> monitor_record(HMONITOR monitor) {
  if (monitor == nullptr) return std::nullopt;
  MONITORINFOEXW info{};
  // The size tells the system that this is the extended structure, so it also fills szDevice.
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(monitor, &info)) return std::nullopt;
  const RECT& area = info.rcMonitor;
  Monitor record;
  record.name = to_utf8(info.szDevice);
  // A monitor spanning left -1920 to right 0 is 1920 wide at x position -1920.
  record.size = {static_cast<std::uint32_t>(area.right - area.left), static_cast<std::uint32_t>(area.bottom - area.top)};
  record.position = {area.left, area.top};
  record.scale_factor = scale_of(monitor_dpi(monitor));
  return record;
}

std::optional<Monitor> current_monitor(HWND window) {
  return monitor_record(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
}

std::optional<Monitor> primary_monitor() {
  return monitor_record(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

std::vector<Monitor> all_monitors() {
  std::vector<Monitor> monitors;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR monitor, HDC, LPRECT, LPARAM data) noexcept -> BOOL {
        try {
          if (auto record = monitor_record(monitor))
            reinterpret_cast<std::vector<Monitor>*>(data)->push_back(std::move(*record));
        } catch (...) {
          // Exceptions must not cross the system's callback; enumeration stops and the monitors
          // gathered so far are returned.
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

}  // namespace qovra::win32
