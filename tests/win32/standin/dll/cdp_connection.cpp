/*
 * Carries DevTools messages as JSON, each ended by a zero byte, over a loopback socket to the
 * relay. open() connects, sends the hello and starts two threads, one that reads and one that
 * sends the beat. The reader only cuts the stream into messages; dispatch() and lose() are posted
 * to the UI queue, so events and replies reach their callbacks from there. send() files a callback
 * in pending_ under the command's id, and the answer with that id takes it out. Writes after the
 * hello are made under write_, so a beat cannot land inside a command.
 */
#include "cdp_connection.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <thread>

#include "recorder.hpp"
#include "text.hpp"

namespace qovra::wv2 {

std::shared_ptr<CdpConnection> CdpConnection::open(unsigned short port, const Json& hello, UiQueue& queue,
                                                   std::string* error) {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) {
    *error = "Winsock does not start";
    return nullptr;
  }
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    *error = "no socket";
    return nullptr;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    *error = "the relay on 127.0.0.1:" + std::to_string(port) + " does not answer (" + std::to_string(WSAGetLastError()) + ")";
    closesocket(s);
    return nullptr;
  }
  BOOL no_delay = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&no_delay), sizeof no_delay);
  // The connection owns the socket from here on, so the early return below closes it through the
  // destructor.
  std::shared_ptr<CdpConnection> c(new CdpConnection(queue, s));
  const std::string first = hello.dump() + std::string(1, '\0');
  if (::send(s, first.data(), static_cast<int>(first.size()), 0) != static_cast<int>(first.size())) {
    *error = "the relay took no hello";
    return nullptr;
  }
  std::thread([c] { c->read_loop(); }).detach();
  // The relay notices that its browser has gone only when it next reads
  // from this side; a beat each second makes it end the connection then.
  std::thread([weak = std::weak_ptr<CdpConnection>(c)] {
    static const std::string beat =
        std::string(R"({"id":0,"method":"Browser.getVersion","params":{}})") + std::string(1, '\0');
    for (;;) {
      Sleep(1000);
      // Locked afresh each second, so that this thread does not keep the connection alive while it
      // sleeps.
      auto self = weak.lock();
      if (!self || !self->alive_) return;
      std::lock_guard lock(self->write_);
      ::send(static_cast<SOCKET>(self->socket_), beat.data(), static_cast<int>(beat.size()), 0);
    }
  }).detach();
  return c;
}

CdpConnection::~CdpConnection() { closesocket(static_cast<SOCKET>(socket_)); }

void CdpConnection::send(const std::string& method, Json params, const std::string& session, Reply reply) {
  const long long id = ++next_id_;
  Json message{{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (!session.empty()) message["sessionId"] = session;
  if (!alive_) {
    if (reply) {
      const Json error{{"message", "the browser is gone"}};
      // Posted, not called, so that a callback never runs inside send().
      queue_.post([reply, error] { reply(Json(), &error); });
    }
    return;
  }
  // Filed before the bytes go out, so the answer cannot arrive ahead of it.
  if (reply) pending_[id] = std::move(reply);
  // Bytes that are not valid UTF-8 are replaced instead of throwing. JSON escapes control
  // characters, so the zero byte can only be the end mark.
  const std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace) + std::string(1, '\0');
  std::lock_guard lock(write_);
  size_t at = 0;
  while (at < text.size()) {
    const int n = ::send(static_cast<SOCKET>(socket_), text.data() + at, static_cast<int>(text.size() - at), 0);
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
}

void CdpConnection::read_loop() noexcept {
  std::shared_ptr<CdpConnection> self = shared_from_this();
  std::string buffer;
  char chunk[65536];
  for (;;) {
    const int n = recv(static_cast<SOCKET>(socket_), chunk, sizeof chunk, 0);
    if (n <= 0) break;
    try {
      buffer.append(chunk, static_cast<size_t>(n));
      size_t start = 0;
      // One read may hold several messages or part of one. If two whole messages and the start of
      // a third arrive, two are posted and the rest stays in the buffer for the next read.
      for (size_t end; (end = buffer.find('\0', start)) != std::string::npos; start = end + 1) {
        std::string message = buffer.substr(start, end - start);
        queue_.post([self, message] { self->dispatch(message); });
      }
      buffer.erase(0, start);
    } catch (...) {
      break;
    }
  }
  // Queued behind the messages already read, so their replies are posted before the loss is.
  queue_.post([self] { self->lose(); });
}

void CdpConnection::lose() {
  // The exchange lets the loss be handled only once.
  if (!alive_.exchange(false)) return;
  record_event("BrowserGone");
  const Json error{{"message", "the browser is gone"}};
  // With alive_ already false, a callback that sends again gets an error through the queue and
  // adds nothing to pending_.
  auto pending = std::move(pending_);
  for (auto& [id, reply] : pending) reply(Json(), &error);
  if (lost_) lost_();
}

void CdpConnection::dispatch(const std::string& text) {
  const Json message = Json::parse(text, nullptr, false);
  if (!message.is_object()) return;
  static const bool trace = environment_flag(L"QOVRA_WV2_TRACE");
  if (trace) record_event("cdp", {{"message", message}});
  const std::string session = message.value("sessionId", "");
  if (message.contains("id")) {
    const auto it = pending_.find(message["id"].get<long long>());
    // Commands sent without a callback have no entry, so their answers end here.
    if (it == pending_.end()) return;
    // Taken out before it is called, because the callback may send commands that change pending_.
    Reply reply = std::move(it->second);
    pending_.erase(it);
    if (message.contains("error"))
      reply(Json(), &message["error"]);
    else
      reply(message.value("result", Json::object()), nullptr);
    return;
  }
  if (event_ && message.contains("method"))
    event_(message["method"].get<std::string>(), message.value("params", Json::object()), session);
}

}  // namespace qovra::wv2
