#pragma once
// Tells the UI thread when the machine has a network again. The system
// reports each change of any interface on a thread of its own; only a
// change from no network to some becomes a call, so interfaces that come
// and go while another one stays up are nothing, and a flapping one makes
// one call per return rather than one per change.

#include <windows.h>

#include <functional>
#include <memory>

#include "base/error.hpp"
#include "host/ui_dispatcher.hpp"

namespace qovra::win32 {

class NetworkWatch {
 public:
  // Whether the machine has a network now. Any thread.
  using Probe = std::function<bool()>;
  // An interface other than the loopback and tunnels that is up and has an
  // address of its own.
  static bool has_network();

  // UI thread. `back` runs on the UI thread each time the network returns;
  // `ui` must outlive this object.
  static Result<std::unique_ptr<NetworkWatch>> start(UiDispatcher& ui, std::function<void()> back,
                                                     Probe probe = has_network);
  // Cancels the registration, which waits for a notification under way; a
  // reading already handed to the UI thread then does nothing.
  ~NetworkWatch();
  NetworkWatch(const NetworkWatch&) = delete;
  NetworkWatch& operator=(const NetworkWatch&) = delete;

  // Any thread: what each notification of the system does.
  void interface_changed() noexcept;

 private:
  struct State;
  struct Relay;
  NetworkWatch(std::unique_ptr<Relay> relay, std::shared_ptr<State> state);

  std::unique_ptr<Relay> relay_;
  std::shared_ptr<State> state_;
  HANDLE registration_ = nullptr;
};

}  // namespace qovra::win32
