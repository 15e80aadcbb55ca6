// QovraChat.exe on the stand-in (headless Chromium through the relay): the
// page comes back by itself after its renderer or its browser ends, a crash
// loop and an unreachable service end on the problem page, and the service
// coming back brings the page back. The application address is served, or
// refused, by this test itself.
#include <shlobj.h>
#include <winsock2.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <psapi.h>

#include <nlohmann/json.hpp>

#include "host/win32/com/utf16.hpp"
#include "linux_processes.hpp"
#include "send/stub_client.hpp"

namespace qovra::win32 {
namespace {

using namespace std::chrono_literals;
namespace client = qovra::wv2::client;
namespace test = qovra::wv2::test;

constexpr auto kBound = 60s;

std::filesystem::path here() {
  wchar_t path[MAX_PATH * 4] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
  return std::filesystem::path(path).parent_path();
}

unsigned short app_port() {
  const std::string url = QOVRA_APP_URL;
  return static_cast<unsigned short>(std::stoi(url.substr(url.rfind(':') + 1)));
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds bound = kBound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Sleep(50);  // another process's state: nothing to wait on but a look
  }
  return true;
}

// The service: one page that sets the login cookie on its first answer, and
// every request's Cookie header; or, with a root, the Linux tests' pages
// with that one at "/", and the reports they post. Gone, its port refuses.
class Service {
 public:
  explicit Service(std::string root = {}) : root_(std::move(root)) {
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    BOOL reuse = TRUE;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(app_port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    listening_ = bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 listen(listener_, 16) == 0;
    thread_ = std::thread([this] { serve(); });
  }
  ~Service() {
    closesocket(listener_);
    thread_.join();
  }
  bool listening() const { return listening_; }
  std::vector<std::string> cookies() {
    std::lock_guard lock(mutex_);
    return cookies_;
  }
  // The data of the first report of `kind`, once it came.
  std::optional<nlohmann::json> report(const std::string& kind, std::chrono::milliseconds bound) {
    std::optional<nlohmann::json> found;
    wait_until(
        [&] {
          std::lock_guard lock(mutex_);
          for (const auto& r : reports_)
            if (r.value("kind", "") == kind) found = r["data"];
          return found.has_value();
        },
        bound);
    return found;
  }

 private:
  void serve() {
    for (;;) {
      SOCKET c = accept(listener_, nullptr, nullptr);
      if (c == INVALID_SOCKET) return;
      std::string request;
      char chunk[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const int n = recv(c, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        request.append(chunk, static_cast<size_t>(n));
      }
      const auto end = request.find("\r\n\r\n");
      const auto length_at = request.find("\r\nContent-Length: ");
      if (end != std::string::npos && length_at != std::string::npos && length_at < end) {
        const std::size_t length = std::stoul(request.substr(length_at + 18));
        while (request.size() < end + 4 + length) {
          const int n = recv(c, chunk, sizeof chunk, 0);
          if (n <= 0) break;
          request.append(chunk, static_cast<size_t>(n));
        }
      }
      const std::string path = request.substr(
          request.find(' ') + 1, request.find(' ', request.find(' ') + 1) - request.find(' ') - 1);
      bool page = request.starts_with("GET / ");
      std::string body = page ? "<!doctype html><title>loaded</title><p>loaded</p>" : "";
      std::string type = "text/html";
      if (!root_.empty() && request.starts_with("POST /report") && end != std::string::npos) {
        std::lock_guard lock(mutex_);
        reports_.push_back(nlohmann::json::parse(request.substr(end + 4), nullptr, false));
        page = true;
        body.clear();
      } else if (!root_.empty() && request.starts_with("GET ")) {
        const std::string name = path == "/" ? root_ : path.substr(1);
        std::ifstream in(std::filesystem::path(QOVRA_E2E_PAGES) / name, std::ios::binary);
        page = in.good() && name.find("..") == std::string::npos;
        body = page ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
        if (name.ends_with(".js")) type = "text/javascript";
      }
      std::string head = page ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n";
      head += "Content-Type: " + type +
              "\r\nCache-Control: no-store\r\nConnection: close\r\nContent-Length: " +
              std::to_string(body.size()) + "\r\n";
      if (page && root_.empty()) {
        std::lock_guard lock(mutex_);
        std::string cookie;
        const auto at = request.find("\r\nCookie: ");
        if (at != std::string::npos) cookie = request.substr(at + 10, request.find("\r\n", at + 2) - at - 10);
        if (cookies_.empty()) head += "Set-Cookie: session=kept; Path=/; Max-Age=3600\r\n";
        cookies_.push_back(cookie);
      }
      const std::string answer = head + "\r\n" + body;
      ::send(c, answer.data(), static_cast<int>(answer.size()), 0);
      shutdown(c, SD_SEND);
      closesocket(c);
    }
  }

  std::string root_;
  std::vector<nlohmann::json> reports_;
  SOCKET listener_;
  bool listening_ = false;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> cookies_;
};

// One run of the program from the folder that has it beside the stand-in.
class Program {
 public:
  explicit Program(const std::string& name) {
    folder_ = std::filesystem::temp_directory_path() /
              ("qovra-recovery-" + std::to_string(GetCurrentProcessId())) / name;
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    log_ = (folder_ / "log.jsonl").string();
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    stderr_ = CreateFileW((folder_ / "stderr.txt").wstring().c_str(), GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS, 0, nullptr);
    SetEnvironmentVariableW(L"QOVRA_WV2_LOG", utf8_to_utf16(log_).c_str());
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdError = stderr_;
    start.hStdOutput = stderr_;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    const auto app = here() / "standin-app";
    std::wstring command = L"\"" + (app / "QovraChat.exe").wstring() + L"\"";
    EXPECT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                               app.wstring().c_str(), &start, &process_))
        << GetLastError();
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() {
    if (process_.hProcess != nullptr) {
      // The window's close ends the program and, through the relay, its browser.
      HWND window = FindWindowW(L"Window Class", L"QovraChat");
      if (window != nullptr) PostMessageW(window, WM_CLOSE, 0, 0);
      if (WaitForSingleObject(process_.hProcess, 20000) == WAIT_TIMEOUT)
        TerminateProcess(process_.hProcess, 9);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
    CloseHandle(stderr_);
  }

  std::string standard_error() const {
    std::ifstream in(folder_ / "stderr.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool wait_error(const std::string& text, std::chrono::milliseconds bound = kBound) const {
    return wait_until([&] { return standard_error().find(text) != std::string::npos; }, bound);
  }
  std::size_t line_count() const { return client::count_lines(log_); }
  // The most memory the program has held, in kB.
  std::size_t peak_kb() const {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(process_.hProcess, &counters, sizeof counters)) return 0;
    return counters.PeakWorkingSetSize / 1024;
  }
  std::optional<std::string> wait_line(const std::string& needle, std::size_t from = 0) const {
    return client::wait_for_line(log_, needle, from, kBound);
  }

 private:
  std::filesystem::path folder_;
  std::string log_;
  HANDLE stderr_ = INVALID_HANDLE_VALUE;
  PROCESS_INFORMATION process_{};
};

// The profile's folder as the relay hands it to Chromium.
std::string browser_marker() {
  PWSTR local = nullptr;
  SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local);
  const std::wstring folder = std::wstring(local) + L"\\ai.qovra.chat-desktop";
  CoTaskMemFree(local);
  using ToUnix = char*(CDECL*)(LPCWSTR);
  const auto to_unix = reinterpret_cast<ToUnix>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* unix = to_unix ? to_unix(folder.c_str()) : nullptr;
  std::string out = unix ? std::string(unix) + "/EBWebView" : std::string();
  if (unix) HeapFree(GetProcessHeap(), 0, unix);
  return out;
}

void kill_renderers() {
  const long browser = test::browser_process(browser_marker());
  ASSERT_NE(browser, 0) << "no browser of the program's profile";
  const auto renderers = test::renderer_processes(browser);
  ASSERT_FALSE(renderers.empty()) << "no renderer";
  // As the out-of-memory killer would.
  for (long pid : renderers) test::linux_kill(pid);
}

class RecoveryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  const std::string address_ = QOVRA_APP_URL;
};

TEST_F(RecoveryTest, AnEndedWebProcessReloadsThePageWithItsCookiesAndALoopEndsOnTheProblemPage) {
  auto service = std::make_unique<Service>();
  ASSERT_TRUE(service->listening());
  Program program("renderer");
  ASSERT_TRUE(wait_until([&] { return service->cookies().size() == 1; }));
  ASSERT_TRUE(program.wait_line("\"event\":\"NavigationCompleted\",\"success\":true"));

  kill_renderers();
  EXPECT_TRUE(program.wait_error("the web process was ended; reloading " + address_))
      << program.standard_error();
  ASSERT_TRUE(wait_until([&] { return service->cookies().size() == 2; })) << "reloaded by itself";
  EXPECT_EQ(service->cookies().back(), "session=kept") << "logged in";

  // Two more ends in a row are a crash loop.
  kill_renderers();
  ASSERT_TRUE(wait_until([&] { return service->cookies().size() == 3; }));
  kill_renderers();
  EXPECT_TRUE(program.wait_error("was ended 3 times within 30 s; showing the problem page for " + address_))
      << program.standard_error();
  auto shown = program.wait_line("\"call\":\"NavigateToString\"");
  ASSERT_TRUE(shown);
  EXPECT_NE(shown->find("stopped reloading its service&#39;s page because the page&#39;s process was ended "
                        "again and again."),
            std::string::npos);
  EXPECT_NE(shown->find(">Try again</button>"), std::string::npos);
  EXPECT_NE(shown->find("data-seconds=\\\"\\\""), std::string::npos) << "no retry by itself after a loop";
  // The page is a document of its own: its button goes to the address.
  EXPECT_NE(shown->find("data-address=\\\"" + address_ + "\\\""), std::string::npos);

  // The button, somewhere down the middle of the window: clicks go down
  // the column until the service hears from the page again.
  const std::size_t shown_at = program.line_count();
  ASSERT_TRUE(program.wait_line("\"event\":\"NavigationCompleted\",\"success\":true",
                                shown_at > 0 ? shown_at - 1 : 0));
  HWND window = FindWindowW(L"Window Class", L"QovraChat");
  HWND widget = window ? FindWindowExW(window, nullptr, L"Chrome_WidgetWin_0", nullptr) : nullptr;
  HWND render = widget ? FindWindowExW(widget, nullptr, L"Chrome_RenderWidgetHostHWND", nullptr) : nullptr;
  ASSERT_NE(render, nullptr);
  RECT area{};
  GetClientRect(render, &area);
  const std::size_t before = service->cookies().size();
  for (int y = area.bottom / 2; y < area.bottom * 3 / 4 && service->cookies().size() == before; y += 8) {
    const LPARAM at = MAKELPARAM(area.right / 2, y);
    SendMessageW(render, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(render, WM_LBUTTONUP, 0, at);
    wait_until([&] { return service->cookies().size() > before; }, 300ms);
  }
  ASSERT_GT(service->cookies().size(), before) << "the button loads the page";
  EXPECT_EQ(service->cookies().back(), "session=kept");
}

TEST_F(RecoveryTest, AnOfflineStartShowsTheProblemPageAndTheServiceComingBackBringsThePageBack) {
  Program program("offline");
  auto shown = program.wait_line("\"call\":\"NavigateToString\"");
  ASSERT_TRUE(shown) << program.standard_error();
  EXPECT_NE(shown->find("QovraChat cannot reach its service right now: the server refused the connection."),
            std::string::npos);
  EXPECT_NE(shown->find("data-seconds=\\\"2\\\""), std::string::npos);
  EXPECT_NE(shown->find("Trying again in 2 seconds, or as soon as the network is back."), std::string::npos);
  EXPECT_TRUE(program.wait_error("loading " + address_ +
                                 " failed (web error status 12); showing the problem page, "
                                 "next try in 2 s"))
      << program.standard_error();
  // The tries come after 2 s, 4 s, 8 s...
  EXPECT_TRUE(program.wait_error("next try in 8 s")) << program.standard_error();
  Service service;
  ASSERT_TRUE(service.listening());
  EXPECT_TRUE(wait_until([&] { return !service.cookies().empty(); }, 20s)) << program.standard_error();
  const std::size_t from = program.line_count();
  EXPECT_TRUE(
      program.wait_line("\"event\":\"NavigationCompleted\",\"success\":true", from > 0 ? from - 1 : 0));
}

// The page in the user's language, from the program's catalogues. Run in a
// prefix started under a German LANG, from which Wine takes the display
// language (the test of its own, recovery_in_german).
TEST_F(RecoveryTest, GermanTheProblemPageSpeaksTheUsersLanguage) {
  Program program("offline-de");
  auto shown = program.wait_line("\"call\":\"NavigateToString\"");
  ASSERT_TRUE(shown) << program.standard_error();
  for (const char* text :
       {"lang=\\\"de\\\"", ">Erneut versuchen</button>",
        "QovraChat kann seinen Dienst gerade nicht erreichen: der Server hat die Verbindung abgelehnt.",
        "Neuer Versuch in 2 Sekunden oder", "Neuer Versuch in 1 Sekunde oder"})
    EXPECT_NE(shown->find(text), std::string::npos) << text;
}

TEST_F(RecoveryTest, AnEndedBrowserIsStartedAgainAndThePageComesBackLoggedIn) {
  Service service;
  ASSERT_TRUE(service.listening());
  Program program("browser");
  ASSERT_TRUE(wait_until([&] { return service.cookies().size() == 1; }));
  ASSERT_TRUE(program.wait_line("\"event\":\"NavigationCompleted\",\"success\":true"));
  // A browser that is killed loses what it had not written yet: the login
  // is kept once the cookie is in the profile on disk (Chromium writes its
  // cookies within half a minute).
  const std::filesystem::path cookies = "Z:" + browser_marker() + "/Default/Cookies";
  ASSERT_TRUE(wait_until(
      [&] {
        std::ifstream in(cookies, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {}).find("session") != std::string::npos;
      },
      60s));
  const std::size_t from = program.line_count();
  const long browser = test::browser_process(browser_marker());
  ASSERT_NE(browser, 0);
  ASSERT_TRUE(test::linux_kill(browser));
  EXPECT_TRUE(program.wait_error("the browser process ended; reloading " + address_))
      << program.standard_error();
  EXPECT_TRUE(program.wait_line("\"call\":\"CreateCoreWebView2EnvironmentWithOptions\"", from));
  ASSERT_TRUE(wait_until([&] { return service.cookies().size() == 2; })) << program.standard_error();
  EXPECT_EQ(service.cookies().back(), "session=kept") << "the same profile";
  EXPECT_NE(test::browser_process(browser_marker()), browser);
}

// The Linux test's page and figures: a 300 MB text stays in the page, the
// bridge answers at once, and the program never holds the text.
TEST_F(RecoveryTest, ATextFarOverTheLimitStaysInThePageAndTheBridgeAnswersAtOnce) {
  Service service("huge.html");
  ASSERT_TRUE(service.listening());
  Program program("huge");
  auto r = service.report("huge", 90s);
  ASSERT_TRUE(r) << program.standard_error();
  EXPECT_EQ((*r)["hugeAfter"]["ok"], "Hello, huge! You've been greeted from C++!");
  EXPECT_EQ((*r)["hugeSettled"], false);
  EXPECT_EQ((*r)["hugeErrors"],
            nlohmann::json::array({"JSON error: message of 300000000 bytes is longer than the "
                                   "limit of 16777216 bytes"}));
  EXPECT_LT((*r)["hugeMs"].get<int>(), 5000) << "the greeting after it is answered at once";
  EXPECT_EQ((*r)["floodErrors"], 20);
  for (const auto& ms : (*r)["latencies"])
    EXPECT_LT(ms.get<int>(), 5000) << "the window still answers at once";
  const std::size_t peak = program.peak_kb();
  std::printf("peak memory of QovraChat.exe: %zu kB\n", peak);
  EXPECT_GT(peak, 0u);
  // Had the text crossed to the program, it would have held 300 MB at once.
  EXPECT_LT(peak, 250u * 1024) << "the program's peak memory, in kB";
}

}  // namespace
}  // namespace qovra::win32
