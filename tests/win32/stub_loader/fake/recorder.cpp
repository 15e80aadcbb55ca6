/*
 * Appends log entries as JSON lines; record_call and record_event add the name under their own key
 * and pass the object to the one Recorder.
 */
#include "recorder.hpp"

#include <cstdio>

#include "text.hpp"

namespace qovra::wv2 {

Recorder& Recorder::instance() {
  static Recorder r;
  return r;
}

namespace {
std::wstring log_path() {
  std::wstring path = environment_variable(L"QOVRA_WV2_LOG");
  // For example, /tmp/a.log becomes Z:\tmp\a.log.
  if (!path.empty() && path[0] == L'/') {
    for (auto& c : path)
      if (c == L'/') c = L'\\';
    path = L"Z:" + path;
  }
  return path;
}
}  // namespace

void Recorder::record(const nlohmann::json& line) noexcept {
  try {
    const std::wstring path = log_path();
    if (path.empty()) return;
    // With the replace handler, invalid UTF-8 is substituted; the default would throw and lose the
    // line.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // Keeps lines from several threads whole.
    std::lock_guard lock(mutex_);
    if (FILE* f = _wfopen(path.c_str(), L"ab")) {
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
  } catch (...) {
  }
}

void record_call(const char* name, nlohmann::json fields) noexcept {
  try {
    fields["call"] = name;
    Recorder::instance().record(fields);
  } catch (...) {
  }
}

void record_event(const char* name, nlohmann::json fields) noexcept {
  try {
    fields["event"] = name;
    Recorder::instance().record(fields);
  } catch (...) {
  }
}

}  // namespace qovra::wv2
