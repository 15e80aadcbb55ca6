// QovraChat.exe itself on the recording stub of the loader: what it asks of
// the runtime, in which order, and how the page's messages, the local
// protocol, focus and the page's close request travel through it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/win32/com/utf16.hpp"
#include "host/win32/profile_options.hpp"
#include "resources/js_win32_channel.hpp"
#include "host/top_document_only.hpp"
#include "send/stub_client.hpp"

namespace qovra::win32 {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;
namespace client = qovra::wv2::client;

constexpr auto kBound = 20s;

std::filesystem::path here() {
  wchar_t path[MAX_PATH * 4] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
  return std::filesystem::path(path).parent_path();
}

// One run of the program, from the folder that has it beside the stub, with
// a log of its own; ended (by the page's close request, or killed) before
// the next.
class Program {
 public:
  explicit Program(const std::string& name) {
    folder_ = std::filesystem::temp_directory_path() / ("qovra-e2e-" + std::to_string(GetCurrentProcessId())) / name;
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    log_ = (folder_ / "log.jsonl").string();
    const std::wstring err = (folder_ / "stderr.txt").wstring();
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    stderr_ = CreateFileW(err.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS, 0,
                          nullptr);
    SetEnvironmentVariableW(L"QOVRA_WV2_LOG", utf8_to_utf16(log_).c_str());
    // What the runtime would add from the environment stays out.
    for (const wchar_t* name : {L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", L"WEBVIEW2_USER_DATA_FOLDER",
                                L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"})
      SetEnvironmentVariableW(name, nullptr);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdError = stderr_;
    start.hStdOutput = stderr_;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring command = L"\"" + (here() / "app" / "QovraChat.exe").wstring() + L"\"";
    const std::wstring dir = (here() / "app").wstring();
    EXPECT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(), &start,
                               &process_))
        << GetLastError();
    // Ready: the last registration of creation is made.
    EXPECT_TRUE(wait_for("\"call\":\"add_LostFocus\""));
    runtime_ = client::find_runtime_window(kBound);
    EXPECT_NE(runtime_, nullptr);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() {
    if (process_.hProcess != nullptr) {
      if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 9);
      WaitForSingleObject(process_.hProcess, INFINITE);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
    CloseHandle(stderr_);
  }

  // The lines of the log so far, parsed.
  std::vector<Json> lines() const {
    std::vector<Json> out;
    std::ifstream in(log_, std::ios::binary);
    for (std::string line; std::getline(in, line);) out.push_back(Json::parse(line));
    return out;
  }
  std::size_t line_count() const { return client::count_lines(log_); }
  // The first line from line `from` on that holds `needle`.
  std::optional<Json> wait_for(const std::string& needle, std::size_t from = 0) const {
    auto line = client::wait_for_line(log_, needle, from, kBound);
    if (!line) return std::nullopt;
    return Json::parse(*line);
  }
  // Sends a command; the answer is the first line from now on holding
  // `needle`.
  std::optional<Json> send(const Json& command, const std::string& needle) const {
    const std::size_t from = line_count();
    const std::string text = command.dump();
    COPYDATASTRUCT data{1, static_cast<DWORD>(text.size()), const_cast<char*>(text.data())};
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(runtime_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 60000,
                            &answer) == 0 ||
        answer != TRUE)
      return std::nullopt;
    return wait_for(needle, from);
  }
  // The ExecuteScript texts from line `from` on.
  std::vector<std::string> scripts(std::size_t from) const {
    std::vector<std::string> out;
    auto all = lines();
    for (std::size_t i = from; i < all.size(); ++i)
      if (all[i].value("call", "") == "ExecuteScript") out.push_back(all[i]["script"]);
    return out;
  }
  std::optional<DWORD> exit_code(std::chrono::milliseconds bound) const {
    if (WaitForSingleObject(process_.hProcess, static_cast<DWORD>(bound.count())) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }
  std::string standard_error() const {
    std::ifstream in(folder_ / "stderr.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path folder_;
  std::string log_;
  HANDLE stderr_ = INVALID_HANDLE_VALUE;
  PROCESS_INFORMATION process_{};
  HWND runtime_ = nullptr;
};

Json message(const std::string& text) { return {{"cmd", "message"}, {"text", text}}; }

std::string greet(int callback, const std::string& name) {
  return Json{{"cmd", "greet"}, {"callback", callback}, {"error", callback + 1}, {"name", name}}.dump();
}

// The page's call back for `callback`, as the reply script names it.
bool calls_back(const std::string& script, int callback) {
  return script.find("window[\"_" + std::to_string(callback) + "\"](") != std::string::npos;
}

TEST(Program, AsksTheRuntimeForEverythingInTheOrderItNeedsIt) {
  Program program("order");
  const auto lines = program.lines();
  std::vector<std::string> calls;
  for (const Json& line : lines)
    if (line.contains("call")) calls.push_back(line["call"]);

  const Json& environment = lines.at(0);
  ASSERT_EQ(environment["call"], "CreateCoreWebView2EnvironmentWithOptions");
  EXPECT_TRUE(environment["browserExecutableFolder"].is_null());
  const std::string folder = environment["userDataFolder"];
  EXPECT_TRUE(folder.ends_with("\\AppData\\Local\\ai.qovra.chat-desktop")) << folder;
  const Json& options = environment["options"];
  EXPECT_EQ(options["additionalBrowserArguments"], "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection");
  EXPECT_EQ(options["language"], utf16_to_utf8(webview::user_interface_language()));
  EXPECT_EQ(options["targetCompatibleBrowserVersion"], utf16_to_utf8(webview::target_browser_version()));

  HWND window = FindWindowW(L"Window Class", L"QovraChat");
  ASSERT_NE(window, nullptr);
  auto at = [&](const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) - calls.begin();
  };
  const auto controller = std::find_if(lines.begin(), lines.end(),
                                       [](const Json& l) { return l.value("call", "") == "CreateCoreWebView2Controller"; });
  ASSERT_NE(controller, lines.end());
  EXPECT_EQ((*controller)["parent"].get<std::int64_t>(), reinterpret_cast<std::intptr_t>(window));

  // The settings, in this order and no others.
  std::vector<std::pair<std::string, bool>> settings;
  for (const Json& line : lines) {
    const std::string call = line.value("call", "");
    if (call.starts_with("Settings.")) settings.emplace_back(call, line["value"]);
  }
  EXPECT_EQ(settings, (std::vector<std::pair<std::string, bool>>{{"Settings.put_IsStatusBarEnabled", false},
                                                                 {"Settings.put_AreDefaultContextMenusEnabled", true},
                                                                 {"Settings.put_IsZoomControlEnabled", false},
                                                                 {"Settings.put_AreDevToolsEnabled", false},
                                                                 {"Settings.put_IsPinchZoomEnabled", false}}));

  // The channel script first, byte for byte, then the three page scripts,
  // each behind the guard that keeps them out of frames.
  std::vector<std::string> scripts;
  for (const Json& line : lines)
    if (line.value("call", "") == "AddScriptToExecuteOnDocumentCreated") scripts.push_back(line["script"]);
  ASSERT_EQ(scripts.size(), 4u);
  const std::string guard = top_document_only("");
  for (const std::string& script : scripts) EXPECT_EQ(script.substr(0, guard.size()), guard);
  EXPECT_EQ(scripts[0].substr(guard.size()), std::string(resources::js_win32_channel));
  EXPECT_EQ(resources::js_win32_channel.size(), 365u);
  EXPECT_NE(scripts[1].find("__HOST_POST_MESSAGE__"), std::string::npos);
  EXPECT_NE(scripts[2].find("__HOST_METADATA__"), std::string::npos);

  const auto filter = std::find_if(lines.begin(), lines.end(), [](const Json& l) {
    return l.value("call", "") == "AddWebResourceRequestedFilterWithRequestSourceKinds";
  });
  ASSERT_NE(filter, lines.end());
  EXPECT_EQ((*filter)["uri"], "https://host.*");
  EXPECT_EQ((*filter)["context"], COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  EXPECT_EQ(static_cast<std::uint32_t>((*filter)["sourceKinds"].get<std::int64_t>()),
            static_cast<std::uint32_t>(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL));
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "AddWebResourceRequestedFilter"), 0);

  const auto navigate = std::find_if(lines.begin(), lines.end(), [](const Json& l) { return l.value("call", "") == "Navigate"; });
  ASSERT_NE(navigate, lines.end());
  EXPECT_EQ((*navigate)["uri"], QOVRA_APP_URL);

  // Order: close requests, settings, bounds, scripts, messages, the
  // filter, then the navigation, then visible and focused.
  EXPECT_LT(at("add_WindowCloseRequested"), at("Settings.put_IsStatusBarEnabled"));
  EXPECT_LT(at("Settings.put_IsPinchZoomEnabled"), at("put_Bounds"));
  EXPECT_LT(at("put_Bounds"), at("AddScriptToExecuteOnDocumentCreated"));
  EXPECT_LT(at("AddScriptToExecuteOnDocumentCreated"), at("add_WebMessageReceived"));
  EXPECT_LT(at("add_WebMessageReceived"), at("AddWebResourceRequestedFilterWithRequestSourceKinds"));
  EXPECT_LT(at("add_WebResourceRequested"), at("Navigate"));
  EXPECT_LT(at("Navigate"), at("put_IsVisible"));
  EXPECT_LT(at("put_IsVisible"), at("MoveFocus"));
  EXPECT_LT(at("MoveFocus"), at("add_GotFocus"));
  // The runtime's own behaviour for new windows, navigations, downloads.
  for (const char* absent : {"add_NewWindowRequested", "add_NavigationStarting", "add_DownloadStarting"})
    EXPECT_EQ(std::count(calls.begin(), calls.end(), absent), 0) << absent;
}

TEST(Program, PageMessagesReachTheBridgeAndOnlyStringsForIt) {
  Program program("messages");
  const std::size_t from = program.line_count();
  auto reply = program.send(message(greet(10, "W")), "\"call\":\"ExecuteScript\"");
  ASSERT_TRUE(reply);
  EXPECT_TRUE(calls_back((*reply)["script"], 10));
  EXPECT_NE((*reply)["script"].get<std::string>().find("Hello, W! You've been greeted from"), std::string::npos);

  // Neither a non-string message nor the two mouse notices reach the bridge
  // (either would earn a console error there): the next reply is the next
  // greeting's.
  ASSERT_TRUE(program.send({{"cmd", "message-json"}, {"json", Json{{"cmd", "greet"}, {"callback", 20}, {"error", 21}, {"name", "J"}}}},
                           "\"event\":\"WebMessageReceived\""));
  ASSERT_TRUE(program.send(message("__WEBVIEW_MOUSE_MOVE__"), "\"event\":\"WebMessageReceived\""));
  ASSERT_TRUE(program.send(message("__WEBVIEW_LEFT_MOUSE_DOWN__"), "\"event\":\"WebMessageReceived\""));
  ASSERT_TRUE(program.send(message(greet(30, "\xC3\xBC")), "window[\\\"_30\\\"]"));
  const auto scripts = program.scripts(from);
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_TRUE(calls_back(scripts[1], 30));
  EXPECT_NE(scripts[1].find("Hello, \xC3\xBC!"), std::string::npos);
  ASSERT_TRUE(program.send({{"cmd", "close"}}, "\"call\":\"Close\""));
  EXPECT_EQ(program.exit_code(kBound), 0u);
}

TEST(Program, TheLocalProtocolAnswersItsOriginAndLeavesOthersAlone) {
  Program program("protocol");
  auto answer = program.send({{"cmd", "request"}, {"uri", "https://host.localhost/a%20b/?q=1"}, {"method", "POST"},
                              {"headers", {{"Content-Type", "text/plain"}}}, {"body", "abc"}},
                             "\"event\":\"WebResourceResponse\"");
  ASSERT_TRUE(answer);
  EXPECT_TRUE((*answer)["matched"].get<bool>());
  // The program's asset table is empty: the request fails, as an error
  // status since the runtime has no network error to give.
  EXPECT_EQ((*answer)["response"]["status"], 500);
  EXPECT_EQ((*answer)["response"]["body"], "");
  EXPECT_TRUE((*answer)["response"]["headers"].empty());
  auto other = program.send({{"cmd", "request"}, {"uri", "https://host.example/x"}}, "\"event\":\"WebResourceResponse\"");
  ASSERT_TRUE(other);
  EXPECT_EQ((*other)["response"]["status"], 500);
  auto plain = program.send({{"cmd", "request"}, {"uri", "http://host.localhost/"}}, "\"event\":\"WebResourceResponse\"");
  ASSERT_TRUE(plain);
  EXPECT_FALSE((*plain)["matched"].get<bool>());
  ASSERT_TRUE(program.send({{"cmd", "close"}}, "\"call\":\"Close\""));
  ASSERT_EQ(program.exit_code(kBound), 0u);
  // Each line ends in a line feed alone, as on Linux: not the CR LF of the
  // C run-time's text mode.
  EXPECT_EQ(program.standard_error(),
            "Asset `a b` not found; fallback to a b.html\n"
            "Asset `index.html` not found; fallback to index.html.html\n");
}

std::string listen(int callback, const std::string& event, int handler) {
  return Json{{"cmd", "host"},
              {"__hostModule", "Event"},
              {"callback", callback},
              {"error", callback + 1},
              {"message", {{"cmd", "listen"}, {"event", event}, {"windowLabel", "main"}, {"handler", handler}}}}
      .dump();
}

TEST(Program, FocusReachesThePagesListenersUntilTheDocumentGoes) {
  Program program("focus");
  ASSERT_TRUE(program.send(message(listen(40, "host://focus", 7)), "window[\\\"_40\\\"]"));
  ASSERT_TRUE(program.send(message(listen(42, "host://blur", 8)), "window[\\\"_42\\\"]"));
  // The web view took focus when it was made: first it loses it.
  auto blurred = program.send({{"cmd", "blur"}}, "\"call\":\"ExecuteScript\"");
  ASSERT_TRUE(blurred);
  EXPECT_NE((*blurred)["script"].get<std::string>().find("host://blur"), std::string::npos) << (*blurred)["script"];
  auto focused = program.send({{"cmd", "focus"}}, "\"call\":\"ExecuteScript\"");
  ASSERT_TRUE(focused);
  EXPECT_NE((*focused)["script"].get<std::string>().find("host://focus"), std::string::npos) << (*focused)["script"];

  // A new document: its listeners are not the old one's, so focus reaches
  // no page listener any more; the greeting after it is the next script.
  const std::size_t from = program.line_count();
  ASSERT_TRUE(program.send({{"cmd", "navigate"}, {"uri", std::string(QOVRA_APP_URL) + "next"}},
                           "\"event\":\"NavigationCompleted\""));
  ASSERT_TRUE(program.send({{"cmd", "blur"}}, "\"event\":\"LostFocus\""));
  ASSERT_TRUE(program.send(message(greet(50, "again")), "window[\\\"_50\\\"]"));
  const auto scripts = program.scripts(from);
  ASSERT_EQ(scripts.size(), 1u) << scripts.front();
}

TEST(Program, ThePagesCloseRequestEndsTheProgramWithZero) {
  Program program("close");
  auto closed = program.send({{"cmd", "close"}}, "\"event\":\"WindowCloseRequested\"");
  ASSERT_TRUE(closed);
  EXPECT_EQ((*closed)["handlers"], 1);
  EXPECT_EQ(program.exit_code(kBound), 0u);
  // Every registration went, then the controller.
  auto lines = program.lines();
  std::size_t added = 0, removed = 0;
  for (const Json& line : lines) {
    const std::string call = line.value("call", "");
    if (call.starts_with("add_")) ++added;
    if (call.starts_with("remove_") && line["known"].get<bool>()) ++removed;
  }
  EXPECT_EQ(added, removed);
  EXPECT_EQ(lines.back()["call"], "Close");
}

}  // namespace
}  // namespace qovra::win32
