/*
 * Builds the page's JSON for monitor geometry and theme, a monitor's record nesting those of its
 * size and position.
 */
#include "bridge/records_json.hpp"

namespace qovra {

Json to_json(const PhysicalPosition& position) {
  Json out = Json::object();
  out["x"] = position.x;
  out["y"] = position.y;
  return out;
}

Json to_json(const PhysicalSize& size) {
  Json out = Json::object();
  out["width"] = size.width;
  out["height"] = size.height;
  return out;
}

Json to_json(const Monitor& monitor) {
  Json out = Json::object();
  // A nameless monitor keeps the key, with null as its value.
  out["name"] = monitor.name ? Json(*monitor.name) : Json(nullptr);
  out["size"] = to_json(monitor.size);
  out["position"] = to_json(monitor.position);
  out["scaleFactor"] = monitor.scale_factor;
  return out;
}

// Anything but Dark gives "light".
std::string_view theme_name(Theme theme) { return theme == Theme::Dark ? "dark" : "light"; }

}  // namespace qovra
