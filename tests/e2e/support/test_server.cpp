/*
 * Serves the test pages and made-up downloads over HTTP, keeps a record of the requests, and
 * passes what pages post to the test that waits for it. Handlers run on the server's own threads,
 * so they meet the test's thread only in state held under a mutex: the report box has one, and
 * each server has another for its record, root page, cookie and cut flag. The origins are built
 * from the port given to set_test_port(), which must therefore be set before they are used.
 */
#include "support/test_server.hpp"

#include <httplib.h>

#include "support/platform.hpp"

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

namespace qovra::e2e {

void ReportBox::add(Json report) {
  {
    // Both vectors grow under one lock, because take() uses the same index for a report and its
    // taken mark.
    std::lock_guard lock(mutex_);
    reports_.push_back(std::move(report));
    taken_.push_back(false);
  }
  // Everyone is woken, since waiting threads may want different kinds and a single wake-up could
  // reach the wrong one.
  arrived_.notify_all();
}

// Hands out the oldest report of `kind` not yet taken and leaves other kinds in place. After
// reports a, b, a, two calls for "a" give the first and the third; another call waits out
// `timeout` and returns nothing.
std::optional<Json> ReportBox::take(const std::string& kind, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  std::optional<Json> found;
  // The condition is checked before any waiting, so a report that came earlier is returned at
  // once.
  arrived_.wait_for(lock, timeout, [&] {
    for (std::size_t i = 0; i < reports_.size(); ++i) {
      if (!taken_[i] && reports_[i].value("kind", "") == kind) {
        taken_[i] = true;
        found = reports_[i].value("data", Json());
        return true;
      }
    }
    return false;
  });
  return found;
}

// Ignores the taken marks, so it also lists reports that take() has handed out, in order of
// arrival.
std::vector<Json> ReportBox::all(const std::string& kind) const {
  std::lock_guard lock(mutex_);
  std::vector<Json> out;
  for (const auto& report : reports_)
    if (report.value("kind", "") == kind) out.push_back(report.value("data", Json()));
  return out;
}

namespace {

std::optional<std::string> read_page(const std::string& name) {
  if (name.find("..") != std::string::npos) return std::nullopt;
  std::ifstream file(std::filesystem::path(QOVRA_E2E_PAGES) / name, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  std::string page = text.str();
  // One page for both programs, each asked for its own local origin.
  const std::string linux_origin = "host://localhost";
  // Only HTML is rewritten, and only where the two origins differ; scripts are served as they are
  // on disk.
  if (name.ends_with(".html") && expected().local_origin != linux_origin)
    for (auto at = page.find(linux_origin); at != std::string::npos; at = page.find(linux_origin, at + 1))
      page.replace(at, linux_origin.size(), expected().local_origin);
  return page;
}

const char* content_type(const std::string& name) {
  return name.ends_with(".js") ? "text/javascript" : "text/html; charset=utf-8";
}

}  // namespace

namespace {
// Stays 0 until set_test_port() is called.
std::atomic<int> chosen_port = 0;
}  // namespace

int test_port() { return chosen_port; }
void set_test_port(int port) { chosen_port = port; }
std::string app_origin() { return std::string("http://") + kAppHost + ":" + std::to_string(test_port()); }
std::string remote_origin() { return std::string("http://") + kRemoteHost + ":" + std::to_string(test_port()); }

// Routes are tried in the order they are registered, so the catch-all GET must come last or it
// would swallow /download/ and /cut/. Port 0 asks for any free port.
TestServer::TestServer(const char* host, ReportBox& reports, int port)
    : reports_(reports), server_(std::make_unique<httplib::Server>()) {
  server_->set_logger([this](const httplib::Request& request, const httplib::Response&) {
    std::lock_guard lock(mutex_);
    requests_.push_back({request.get_header_value("Host"), request.path, request.get_header_value("Cookie"),
                         request.get_header_value("Cache-Control"), request.get_header_value("Accept-Language")});
  });
  server_->Post("/report", [this](const httplib::Request& request, httplib::Response& response) {
    reports_.add(Json::parse(request.body, nullptr, false));
    // Pages of another origin post here too; without this header their scripts could not read the
    // answer.
    response.set_header("Access-Control-Allow-Origin", "*");
    response.set_content("{}", "application/json");
  });
  server_->Get(R"(/download/([^/]+))", [](const httplib::Request& request, httplib::Response& response) {
    std::size_t size = request.has_param("size") ? std::stoul(request.get_param_value("size")) : 1000;
    response.set_header("Content-Disposition", "attachment; filename=\"" + std::string(request.matches[1]) + "\"");
    response.set_content(download_body(size), "application/octet-stream");
  });
  server_->Get(R"(/cut/([^/]+))", [this](const httplib::Request& request, httplib::Response& response) {
    constexpr std::size_t kAnnounced = 4 << 20;
    response.set_header("Content-Disposition", "attachment; filename=\"" + std::string(request.matches[1]) + "\"");
    response.set_content_provider(kAnnounced, "application/octet-stream",
                                  [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                    // The provider is called again with the offset reached so far:
                                    // at 0 it sends 2097152 of the 4194304 bytes announced, and at
                                    // 2097152 it falls through to the wait.
                                    if (offset < kAnnounced / 2) {
                                      std::string half = download_body(kAnnounced / 2);
                                      return sink.write(half.data(), half.size());
                                    }
                                    std::unique_lock lock(mutex_);
                                    // Ends on cut_downloads() or after a minute. The flag is never
                                    // cleared here, so downloads begun after a cut stop at half
                                    // without waiting.
                                    cut_.wait_for(lock, 60s, [&] { return cutting_; });
                                    return false;  // the connection ends short of its length
                                  });
  });
  server_->Get(R"(/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
    std::string name = request.matches[1];
    std::string cookie;
    if (name.empty()) {
      // Page and cookie are read under one lock so that both come from the same set_root() call.
      // Only the bare "/" gets the cookie.
      std::lock_guard lock(mutex_);
      name = root_;
      cookie = set_cookie_;
    }
    auto page = read_page(name);
    if (!page) {
      response.status = 404;
      return;
    }
    if (!cookie.empty()) response.set_header("Set-Cookie", cookie);
    response.set_header("Cache-Control", "no-store");
    response.set_content(*page, content_type(name));
  });
  // A server made again on its port within a test finds the earlier
  // connections still in TIME_WAIT.
  server_->set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  port_ = port == 0 ? server_->bind_to_any_port(host) : (server_->bind_to_port(host, port) ? port : -1);
  // Either way of binding gives -1 on failure. Throwing here, before the thread starts, leaves no
  // thread to be joined.
  if (port_ <= 0)
    throw std::runtime_error(std::string("cannot listen on ") + host + ":" + std::to_string(port));
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // A stop before the loop runs would be lost, and the thread never end.
  while (!server_->is_running()) std::this_thread::yield();
}

// The cut comes first, because a handler still waiting in a cut download would hold up the
// shutdown; the join then waits for the listening loop that stop() ends.
TestServer::~TestServer() {
  cut_downloads();
  server_->stop();
  thread_.join();
}

void TestServer::set_root(std::string page, std::string set_cookie) {
  std::lock_guard lock(mutex_);
  root_ = std::move(page);
  set_cookie_ = std::move(set_cookie);
}

// Each byte depends on its index alone, so a test can compute the expected file itself, and a
// shorter body is the start of a longer one. Byte 1 is 7919 >> 3 = 989, whose low eight bits are
// 221.
std::string TestServer::download_body(std::size_t size) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 7919) >> 3);
  return body;
}

void TestServer::cut_downloads() {
  {
    // Setting the flag under the mutex keeps a handler from missing the wake-up between its check
    // and its wait.
    std::lock_guard lock(mutex_);
    cutting_ = true;
  }
  cut_.notify_all();
}

// Returns a copy, so the caller can go through it while handlers add more.
std::vector<RequestRecord> TestServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace qovra::e2e
