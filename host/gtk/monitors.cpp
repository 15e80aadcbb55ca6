/*
 * Turns GDK's monitor objects into plain records. The three lookups each choose their GdkMonitor,
 * then share one conversion from GDK's scaled units to pixels; the two that can find none answer
 * with an empty optional.
 */
#include "host/gtk/monitors.hpp"

namespace qovra::gtk {

// A 1920x1080 area at (1920, 0) with scale 2 becomes 3840x2160 at (3840, 0).
Monitor monitor_record(GdkMonitor* monitor) {
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  Monitor record;
  if (model != nullptr) record.name = model;
  record.size = {static_cast<std::uint32_t>(area.width * scale), static_cast<std::uint32_t>(area.height * scale)};
  record.position = {area.x * scale, area.y * scale};
  record.scale_factor = scale;
  return record;
}

std::optional<Monitor> current_monitor(GdkWindow* window) {
  // A widget has no GdkWindow until it is realized, so null simply means no monitor yet.
  if (window == nullptr) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(window), window);
  if (monitor == nullptr) return std::nullopt;
  return monitor_record(monitor);
}

std::optional<Monitor> primary_monitor(GdkDisplay* display) {
  if (GdkMonitor* primary = gdk_display_get_primary_monitor(display)) return monitor_record(primary);
  // X servers without a RandR primary output: the monitor at the origin.
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    // The right and bottom edges are exclusive: a 1920 wide monitor at x = -1920 ends at 0 and
    // does not match.
    if (area.x <= 0 && area.y <= 0 && area.x + area.width > 0 && area.y + area.height > 0)
      return monitor_record(monitor);
  }
  return std::nullopt;
}

std::vector<Monitor> all_monitors(GdkDisplay* display) {
  std::vector<Monitor> monitors;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
    monitors.push_back(monitor_record(gdk_display_get_monitor(display, i)));
  return monitors;
}

}  // namespace qovra::gtk
