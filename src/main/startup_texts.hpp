#pragma once
// The texts start-up writes, in one place.

#include <string_view>

namespace qovra::startup_text {

// Precedes ": " and the failing step's description on standard error.
inline constexpr std::string_view kFatal = "An error occurred while running the application";

inline constexpr std::string_view kNotMainThread =
    "Initializing the event loop outside of the main thread is a significant cross-platform compatibility "
    "hazard. If the loop really must run on another thread, create it with the event loop builder's "
    "any-thread option.";

inline constexpr std::string_view kDataUrl = "data URLs are not supported without the `window-data-url` feature.";

inline constexpr std::string_view kLabelTaken = "a window with the label `{}` already exists";

inline constexpr std::string_view kUnknownFailure = "a failure without a description";

inline constexpr std::string_view kDataFolder = "the web view's data folder cannot be created";

}  // namespace qovra::startup_text
