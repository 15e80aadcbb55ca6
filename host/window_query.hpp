#pragma once
// The read-only questions a page may ask about a window, and the records
// that answer them. Every position and size is in physical pixels.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "src/config/app_config.hpp"

namespace qovra {

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct Monitor {
  std::optional<std::string> name;
  PhysicalSize size;          // the full monitor rectangle, not the work area
  PhysicalPosition position;  // its top-left corner
  double scale_factor = 1.0;
  friend bool operator==(const Monitor&, const Monitor&) = default;
};

// In the order of the query table; it is also the order of the names in the
// reader's "unknown variant" list.
enum class WindowQuery {
  ScaleFactor,
  InnerPosition,
  OuterPosition,
  InnerSize,
  OuterSize,
  IsFullscreen,
  IsMinimized,
  IsMaximized,
  IsFocused,
  IsDecorated,
  IsResizable,
  IsMaximizable,
  IsMinimizable,
  IsClosable,
  IsVisible,
  Title,
  CurrentMonitor,
  PrimaryMonitor,
  AvailableMonitors,
  Theme,
};

inline constexpr std::array<std::string_view, 20> kWindowQueryNames = {
    "scaleFactor",   "innerPosition", "outerPosition",  "innerSize",      "outerSize",
    "isFullscreen",  "isMinimized",   "isMaximized",    "isFocused",      "isDecorated",
    "isResizable",   "isMaximizable", "isMinimizable",  "isClosable",     "isVisible",
    "title",         "currentMonitor", "primaryMonitor", "availableMonitors", "theme",
};

// One answer. Which alternative a query yields: scaleFactor -> double;
// the positions -> PhysicalPosition; the sizes -> PhysicalSize; the is*
// queries -> bool; title -> std::string; currentMonitor and primaryMonitor ->
// std::optional<Monitor>; availableMonitors -> std::vector<Monitor>;
// theme -> Theme.
using QueryAnswer = std::variant<double, PhysicalPosition, PhysicalSize, bool, std::string,
                                 std::optional<Monitor>, std::vector<Monitor>, Theme>;

}  // namespace qovra
