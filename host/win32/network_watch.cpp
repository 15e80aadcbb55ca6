#include "host/win32/network_watch.hpp"

// clang-format off
#include <winsock2.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>
#include <netioapi.h>
// clang-format on

#include <utility>
#include <vector>

#include "host/win32/system_error.hpp"

namespace qovra::win32 {

// UI thread only.
struct NetworkWatch::State {
  std::function<void()> back;
  bool connected = false;
};

// What the system's thread sees: nothing of the watch but this.
struct NetworkWatch::Relay {
  UiDispatcher& ui;
  Probe probe;
  std::weak_ptr<State> state;

  static void WINAPI notified(void* context, MIB_IPINTERFACE_ROW*, MIB_NOTIFICATION_TYPE) noexcept {
    static_cast<Relay*>(context)->changed();
  }

  void changed() noexcept {
    try {
      const bool now = probe();
      ui.post([state = state, now] {
        auto alive = state.lock();
        if (!alive) return;  // the watch went after this reading was taken
        const bool returned = now && !alive->connected;
        alive->connected = now;
        if (returned && alive->back) alive->back();
      });
    } catch (...) {
    }
  }
};

bool NetworkWatch::has_network() {
  constexpr ULONG kFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER |
                           GAA_FLAG_SKIP_FRIENDLY_NAME;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG status = ERROR_BUFFER_OVERFLOW;
  // The list may grow between asking its size and reading it.
  for (int attempt = 0; attempt < 3 && status == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    status = GetAdaptersAddresses(AF_UNSPEC, kFlags, nullptr,
                                  reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (status != NO_ERROR) return false;
  for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr;
       adapter = adapter->Next) {
    if (adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK || adapter->IfType == IF_TYPE_TUNNEL) continue;
    if (adapter->OperStatus == IfOperStatusUp && adapter->FirstUnicastAddress != nullptr) return true;
  }
  return false;
}

NetworkWatch::NetworkWatch(std::unique_ptr<Relay> relay, std::shared_ptr<State> state)
    : relay_(std::move(relay)), state_(std::move(state)) {}

Result<std::unique_ptr<NetworkWatch>> NetworkWatch::start(UiDispatcher& ui, std::function<void()> back,
                                                          Probe probe) {
  auto state = std::make_shared<State>();
  state->back = std::move(back);
  auto relay = std::unique_ptr<Relay>(new Relay{ui, std::move(probe), state});
  std::unique_ptr<NetworkWatch> watch(new NetworkWatch(std::move(relay), std::move(state)));
  const NETIO_STATUS status = NotifyIpInterfaceChange(AF_UNSPEC, Relay::notified, watch->relay_.get(),
                                                      FALSE, &watch->registration_);
  if (status != NO_ERROR) {
    watch->registration_ = nullptr;
    return Unexpected(win32_failure("the network's changes cannot be followed", status));
  }
  // Read after registering: a change in between then comes as a
  // notification, whose reading runs after this one.
  watch->state_->connected = watch->relay_->probe();
  return watch;
}

NetworkWatch::~NetworkWatch() {
  if (registration_ == nullptr) return;
  // A registration that would not go may still call: its relay stays.
  if (CancelMibChangeNotify2(registration_) != NO_ERROR) static_cast<void>(relay_.release());
}

void NetworkWatch::interface_changed() noexcept { relay_->changed(); }

}  // namespace qovra::win32
