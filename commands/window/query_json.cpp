#include "commands/window/query_json.hpp"

#include <type_traits>

namespace qovra::commands {

namespace {

std::string_view theme_name(Theme theme) { return theme == Theme::Dark ? "dark" : "light"; }

}  // namespace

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
  out["name"] = monitor.name ? Json(*monitor.name) : Json(nullptr);
  out["size"] = to_json(monitor.size);
  out["position"] = to_json(monitor.position);
  out["scaleFactor"] = monitor.scale_factor;
  return out;
}

Json to_json(const QueryAnswer& answer) {
  return std::visit(
      [](const auto& value) -> Json {
        using V = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<V, std::optional<Monitor>>) {
          return value ? to_json(*value) : Json(nullptr);
        } else if constexpr (std::is_same_v<V, std::vector<Monitor>>) {
          Json out = Json::array();
          for (const auto& monitor : value) out.push_back(to_json(monitor));
          return out;
        } else if constexpr (std::is_same_v<V, Theme>) {
          return Json(theme_name(value));
        } else if constexpr (std::is_same_v<V, PhysicalPosition> || std::is_same_v<V, PhysicalSize>) {
          return to_json(value);
        } else {
          return Json(value);  // double, bool, std::string
        }
      },
      answer);
}

}  // namespace qovra::commands
