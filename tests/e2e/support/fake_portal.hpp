#pragma once
// The desktop portal's appearance setting, served on a session bus the way
// a desktop serves it, so a test can switch the desktop between light and
// dark while the program runs.

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace qovra::e2e {

class FakePortal {
 public:
  enum class ColorScheme : std::uint32_t { NoPreference = 0, Dark = 1, Light = 2 };

  // Owns the portal's name on the bus at `address` before it returns.
  FakePortal(const std::string& address, ColorScheme initial);
  ~FakePortal();
  FakePortal(const FakePortal&) = delete;
  FakePortal& operator=(const FakePortal&) = delete;

  // Changes the setting and announces the change.
  void set(ColorScheme scheme);

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::thread thread_;
};

}  // namespace qovra::e2e
