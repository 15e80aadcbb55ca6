#pragma once
// The start-up sequence, the run loop and the exit code.

#include <ostream>
#include <span>

#include "host/platform.hpp"

namespace qovra {

inline constexpr int kExitNormal = 0;
inline constexpr int kExitFailed = 101;

// Main thread. Builds the configuration, checks the thread, creates the
// event loop and every window on `platform`, then runs until the last
// window is gone (0). Any start-up failure is written to `err` with the
// fatal text and gives 101.
int run_application(Platform& platform, std::span<char* const> arguments, std::ostream& err);

}  // namespace qovra
