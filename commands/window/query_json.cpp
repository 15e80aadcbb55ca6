#include "commands/window/query_json.hpp"

#include <type_traits>

#include "bridge/records_json.hpp"

namespace qovra::commands {

Json to_json(const QueryAnswer& answer) {
  using qovra::to_json;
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
