#include "settings.hpp"

#include "recorder.hpp"

namespace qovra::wv2 {

void Settings::record(const char* name, BOOL value) noexcept {
  record_call((std::string("Settings.") + name).c_str(), {{"value", value != FALSE}});
}

}  // namespace qovra::wv2
