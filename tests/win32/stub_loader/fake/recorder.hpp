#pragma once
// The call log: one JSON object per line, appended to the file that
// QOVRA_WV2_LOG names when the line is written (a Unix path is taken as Wine's Z: drive). Every line is
// written and flushed at once, so a test can wait for it while the program
// runs.

#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace qovra::wv2 {

class Recorder {
 public:
  static Recorder& instance();
  void record(const nlohmann::json& line) noexcept;

 private:
  Recorder() = default;
  std::mutex mutex_;
};

// Shorthand: record({"call": name, ...fields}).
void record_call(const char* name, nlohmann::json fields = nlohmann::json::object()) noexcept;
void record_event(const char* name, nlohmann::json fields = nlohmann::json::object()) noexcept;

}  // namespace qovra::wv2
