#pragma once
// The lines a window's page recovery writes, one per event, the same on
// both platforms: nobody sees them in a desktop session, but they are all
// there is after the fact. Each layer names the process and says how it
// ended, or why a load failed, in its engine's words.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace qovra::recovery_log {

// Writes "QovraChat: <line>" to standard error.
void write(std::string_view line) noexcept;

// `process` is "web" or "browser"; `how` is "crashed", "ran out of memory",
// "was ended" or "ended".
std::string reloading(std::string_view process, std::string_view how, std::string_view address);
std::string crash_loop(std::string_view process, std::string_view how, std::string_view address);
// `wait` is the wait before the next automatic try, if there is one.
std::string load_failed(std::string_view address, std::string_view reason,
                        std::optional<std::chrono::seconds> wait);
std::string certificate_refused(std::string_view address, std::string_view detail,
                                std::optional<std::chrono::seconds> wait);
std::string trying_again(std::string_view why, std::string_view address);
// The retry the network's return brings about.
std::string network_back(std::string_view address);

}  // namespace qovra::recovery_log
