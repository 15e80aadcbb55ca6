#pragma once
// The DevTools protocol over the relay's loopback socket. The socket thread
// only reads and posts each message to the UiQueue; replies and events are
// handled on the creating thread, in the order the browser sent them.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "ui_queue.hpp"

namespace qovra::wv2 {

class CdpConnection : public std::enable_shared_from_this<CdpConnection> {
 public:
  using Json = nlohmann::json;
  // error is null on success.
  using Reply = std::function<void(const Json& result, const Json* error)>;
  using Event = std::function<void(const std::string& method, const Json& params, const std::string& session)>;

  // Connects to 127.0.0.1:port and sends the relay its hello. Null on failure.
  static std::shared_ptr<CdpConnection> open(unsigned short port, const Json& hello, UiQueue& queue, std::string* error);
  ~CdpConnection();
  CdpConnection(const CdpConnection&) = delete;
  CdpConnection& operator=(const CdpConnection&) = delete;

  // On the creating thread.
  void send(const std::string& method, Json params, const std::string& session = {}, Reply reply = {});
  void on_event(Event handler) { event_ = std::move(handler); }
  void on_lost(std::function<void()> handler) { lost_ = std::move(handler); }
  bool alive() const noexcept { return alive_; }

 private:
  CdpConnection(UiQueue& queue, uintptr_t socket) : queue_(queue), socket_(socket) {}
  void read_loop() noexcept;
  void dispatch(const std::string& text);
  void lose();

  UiQueue& queue_;
  uintptr_t socket_;
  std::mutex write_;
  std::atomic<bool> alive_{true};
  long long next_id_ = 0;
  std::map<long long, Reply> pending_;
  Event event_;
  std::function<void()> lost_;
};

}  // namespace qovra::wv2
