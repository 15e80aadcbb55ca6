#pragma once
// The pages under test, served on loopback, and the reports the pages send
// back. The application address of the test build is the first origin.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace httplib {
class Server;
}

namespace qovra::e2e {

using Json = nlohmann::json;
using namespace std::chrono_literals;

inline constexpr const char* kAppHost = "127.0.0.1";
inline constexpr const char* kRemoteHost = "127.0.0.2";
// The port of both origins, the remote one another host on the same port:
// one the system picks for each test, so that suites running side by side
// never meet. The fixture sets it once its servers listen; the program
// learns it from its environment (QOVRA_TEST_APP_ADDRESS).
int test_port();
void set_test_port(int port);
std::string app_origin();
std::string remote_origin();

// Reports that pages POST to /report as {"kind": ..., "data": ...}, from
// either origin, in arrival order.
class ReportBox {
 public:
  void add(Json report);
  // The data of the first report of `kind` not taken yet, waiting up to
  // `timeout` for it.
  std::optional<Json> take(const std::string& kind, std::chrono::milliseconds timeout = 30s);
  // Every report of `kind` received so far, left in place.
  std::vector<Json> all(const std::string& kind) const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Json> reports_;
  std::vector<bool> taken_;
};

struct RequestRecord {
  std::string host;
  std::string path;
  std::string cookie;  // the Cookie header, empty when none
  std::string cache_control;  // the Cache-Control header, empty when none
  std::string accept_language;  // the Accept-Language header, empty when none
};

// One origin: serves the files of the pages folder, the page chosen for "/"
// and /report.
class TestServer {
 public:
  // Listens on `host` at `port`, or at a port the system picks for 0.
  TestServer(const char* host, ReportBox& reports, int port = test_port());
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  // The page file served for "/" (and its Set-Cookie header, if any).
  void set_root(std::string page, std::string set_cookie = {});
  int port() const noexcept { return port_; }
  std::vector<RequestRecord> requests() const;
  // The bytes /download/<name> serves as an attachment named <name>.
  static std::string download_body(std::size_t size);
  // /cut/<name> sends half of its announced body and then waits for this
  // before it drops the connection.
  void cut_downloads();

 private:
  ReportBox& reports_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::string root_ = "index.html";
  std::string set_cookie_;
  std::vector<RequestRecord> requests_;
  std::condition_variable cut_;
  bool cutting_ = false;
};

}  // namespace qovra::e2e
