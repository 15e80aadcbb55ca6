// Test driver on the Windows side: starts QovraChat.exe, reports what the
// window system says about its window as JSON lines on standard output,
// and acts on it as a user or the desktop would. The Linux-side script
// (window_test.py) runs it under Wine and judges the lines.
//
// probe launch <exe> <stderr file> <timeout seconds> <step>...
//   steps: facts       the main window's facts, once it is shown
//          xwindow     the X window behind it, for what the desktop sees
//                      (Wine answers no WM_GETICON from another process,
//                      so the icon is read where the desktop reads it)
//          hold        until the test writes a line (it looks meanwhile)
//          active      the window is the foreground window and its thread's
//                      active one (the desktop activates a new window in
//                      its own time)
//          ready       the web view is made (the recording loader's log says so)
//          ask N JSON  posts JSON as the page would, through the recording
//                      loader, and prints the reply script for callback N
//          dark-mode   the user switches apps to dark mode: the setting, and
//                      the broadcast the system sends after it
//          place X Y W H  moves and sizes the window (outer rectangle), as
//                      a user's drag does
//          box         the text of the program's message box, then OK
//          answer L    the program's box: its title, texts, buttons and
//                      place; then, once the test writes a line (it looks
//                      meanwhile), presses the button labelled L
//          sysclose    the close command the desktop's close becomes
//          early-close the same the moment the window shows, while its web
//                      view is still being made
//          exit        the program's exit code
// probe open <address> [<program>]
//   opens through the layer's shell opener; prints its result and the
//   system's text for error 2, which the tests compare against.

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/win32/shell_opener.hpp"
#include "send/stub_client.hpp"
#include "host/win32/system_error.hpp"
#include "host/win32/com/utf16.hpp"

namespace {

using qovra::win32::utf16_to_utf8;
using qovra::win32::utf8_to_utf16;

std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

void emit(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

[[noreturn]] void give_up(const std::string& why) {
  emit("{\"error\":" + json_string(why) + "}");
  std::exit(2);
}

struct Search {
  DWORD pid;
  const wchar_t* class_name;
  HWND found = nullptr;
};

HWND find_window(DWORD pid, const wchar_t* class_name) {
  Search search{pid, class_name};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (owner == s->pid && IsWindowVisible(window) && std::wstring(name) == s->class_name) {
          s->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The recording loader's window in the program `pid`: other tests' programs
// may run in the same prefix.
HWND stub_window(DWORD pid) {
  for (HWND window = nullptr;;) {
    window = FindWindowExW(HWND_MESSAGE, window, L"QovraWebView2Stub", nullptr);
    if (window == nullptr) return nullptr;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == pid) return window;
  }
}

std::string log_path() {
  const char* log = std::getenv("QOVRA_WV2_LOG");
  if (log == nullptr) give_up("QOVRA_WV2_LOG is not set");
  return qovra::wv2::client::windows_path(log);
}

class Program {
 public:
  Program(const std::wstring& exe, const std::wstring& stderr_file, DWORD timeout_ms)
      : deadline_(GetTickCount64() + timeout_ms) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE err = CreateFileW(stderr_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (err == INVALID_HANDLE_VALUE) give_up("cannot create the stderr file");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = err;
    startup.hStdError = err;
    std::wstring command = L"\"" + exe + L"\"";
    std::wstring folder = exe.substr(0, exe.find_last_of(L"\\/"));
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &startup,
                        &process_))
      give_up("cannot start the program: " + qovra::win32::system_message(GetLastError()));
    CloseHandle(err);
  }

  DWORD remaining() const {
    ULONGLONG now = GetTickCount64();
    return now >= deadline_ ? 0 : static_cast<DWORD>(deadline_ - now);
  }

  bool exited(DWORD wait_ms = 0) const { return WaitForSingleObject(process_.hProcess, wait_ms) == WAIT_OBJECT_0; }

  // Until a visible window of the class shows, the program ends or time is
  // up: each round waits on the process for a short while.
  HWND wait_for(const wchar_t* class_name) const {
    for (;;) {
      if (HWND window = find_window(process_.dwProcessId, class_name)) return window;
      if (exited()) give_up("the program ended before its window showed");
      if (remaining() == 0) give_up("no window in time");
      exited(std::min<DWORD>(remaining(), 50));
    }
  }

  // As wait_for, watching closely: for a window that must be caught the
  // moment it shows.
  HWND wait_closely_for(const wchar_t* class_name) const {
    for (;;) {
      if (HWND window = find_window(process_.dwProcessId, class_name)) return window;
      if (exited()) give_up("the program ended before its window showed");
      if (remaining() == 0) give_up("no window in time");
      exited(1);
    }
  }

  HWND main_window() {
    if (main_ == nullptr) main_ = wait_for(L"Window Class");
    return main_;
  }

  int exit_code() const {
    if (WaitForSingleObject(process_.hProcess, remaining()) != WAIT_OBJECT_0) {
      TerminateProcess(process_.hProcess, 99);
      give_up("the program did not end in time");
    }
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return static_cast<int>(code);
  }

  DWORD pid() const { return process_.dwProcessId; }
  std::chrono::milliseconds left() const { return std::chrono::milliseconds(remaining()); }

  void kill() const {
    if (!exited()) TerminateProcess(process_.hProcess, 99);
  }

 private:
  ULONGLONG deadline_;
  PROCESS_INFORMATION process_{};
  HWND main_ = nullptr;
};

std::string monitor_facts() {
  std::string out;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
        MONITORINFOEXW info{};
        info.cbSize = sizeof info;
        GetMonitorInfoW(monitor, &info);
        const RECT& r = info.rcMonitor;
        auto* out = reinterpret_cast<std::string*>(data);
        *out += std::string(out->empty() ? "" : ",") + "{\"name\":" + json_string(utf16_to_utf8(info.szDevice)) +
                ",\"rect\":[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                std::to_string(r.right - r.left) + "," + std::to_string(r.bottom - r.top) + "]" +
                ",\"primary\":" + ((info.dwFlags & MONITORINFOF_PRIMARY) != 0 ? "true" : "false") + "}";
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&out));
  return "[" + out + "]";
}

std::string window_facts(HWND window) {
  wchar_t title[256] = {};
  GetWindowTextW(window, title, 256);
  wchar_t class_name[256] = {};
  GetClassNameW(window, class_name, 256);
  // Only the class's style can be read from another process: its icons,
  // cursor and brush are the class test's (window_class_test.cpp).
  RECT client{}, frame{};
  GetClientRect(window, &client);
  GetWindowRect(window, &frame);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  return "{\"title\":" + json_string(utf16_to_utf8(title)) +
         ",\"class\":" + json_string(utf16_to_utf8(class_name)) +
         ",\"classStyle\":" + std::to_string(GetClassLongPtrW(window, GCL_STYLE)) +

         ",\"client\":[" + std::to_string(client.right) + "," + std::to_string(client.bottom) + "]" +
         ",\"outer\":[" + std::to_string(frame.left) + "," + std::to_string(frame.top) + "," +
         std::to_string(frame.right - frame.left) + "," + std::to_string(frame.bottom - frame.top) + "]" +
         ",\"clientOrigin\":[" + std::to_string(origin.x) + "," + std::to_string(origin.y) + "]" +
         ",\"caption\":" + ((style & WS_CAPTION) == WS_CAPTION ? "true" : "false") +
         ",\"sizing\":" + ((style & WS_THICKFRAME) != 0 ? "true" : "false") +
         ",\"dpi\":" + std::to_string(GetDpiForWindow(window)) +
         ",\"foreground\":" + (GetForegroundWindow() == window ? "true" : "false") +
         ",\"monitors\":" + monitor_facts() + "}";
}

std::string dialog_text(HWND box) {
  std::string text;
  EnumChildWindows(
      box,
      [](HWND child, LPARAM data) -> BOOL {
        wchar_t name[32] = {};
        GetClassNameW(child, name, 32);
        if (std::wstring(name) == L"Static") {
          wchar_t buffer[1024] = {};
          GetWindowTextW(child, buffer, 1024);
          auto* out = reinterpret_cast<std::string*>(data);
          if (*buffer != L'\0') *out += (out->empty() ? "" : "\n") + utf16_to_utf8(buffer);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&text));
  return text;
}

// The direct children of `parent` of one class, in their order.
std::vector<HWND> child_windows(HWND parent, const wchar_t* class_name) {
  std::vector<HWND> found;
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t name[64] = {};
    GetClassNameW(child, name, 64);
    if (std::wstring(name) == class_name) found.push_back(child);
  }
  return found;
}

// The texts of a box's static controls that have one, in order, as a JSON
// array.
std::string child_texts(HWND box) {
  std::string out;
  for (HWND child : child_windows(box, L"Static")) {
    wchar_t text[2048] = {};
    GetWindowTextW(child, text, 2048);
    if (*text != L'\0') out += (out.empty() ? "" : ",") + json_string(utf16_to_utf8(text));
  }
  return "[" + out + "]";
}

// The first ExecuteScript line from line `skip` on that calls back `callback`
// or its error callback, within the program's time.
std::optional<std::string> wait_for_reply(const std::string& log, int callback, std::size_t skip, const Program& program) {
  const std::string success = "window[\\\"_" + std::to_string(callback) + "\\\"](";
  const std::string error = "window[\\\"_" + std::to_string(callback + 1) + "\\\"](";
  for (;;) {
    std::size_t n = 0;
    std::ifstream in(log, std::ios::binary);
    for (std::string line; std::getline(in, line); ++n)
      if (n >= skip && line.find("\"call\":\"ExecuteScript\"") != std::string::npos &&
          (line.find(success) != std::string::npos || line.find(error) != std::string::npos))
        return line;
    if (program.remaining() == 0 || program.exited()) return std::nullopt;
    // Each round waits on the process: its end is the other way out.
    program.exited(std::min<DWORD>(program.remaining(), 20));
  }
}

int launch(const std::vector<std::wstring>& args) {
  if (args.size() < 5) give_up("usage: probe launch <exe> <stderr> <timeout> <step>...");
  Program program(args[1], args[2], static_cast<DWORD>(std::wcstoul(args[3].c_str(), nullptr, 10)) * 1000);
  for (std::size_t i = 4; i < args.size(); ++i) {
    const std::wstring& step = args[i];
    if (step == L"facts") {
      emit("{\"facts\":" + window_facts(program.main_window()) + "}");
    } else if (step == L"xwindow") {
      auto xid = reinterpret_cast<std::uintptr_t>(GetPropW(program.main_window(), L"__wine_x11_whole_window"));
      emit("{\"xwindow\":" + std::to_string(xid) + "}");
    } else if (step == L"hold") {
      char line[16];
      if (std::fgets(line, sizeof line, stdin) == nullptr) give_up("the test went away");
    } else if (step == L"active") {
      // The program's own thread must have taken the activation, not only
      // the desktop: that thread's active window is what it reports.
      auto active_in_program = [&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        DWORD thread = GetWindowThreadProcessId(program.main_window(), nullptr);
        return GetForegroundWindow() == program.main_window() && GetGUIThreadInfo(thread, &info) &&
               info.hwndActive == program.main_window();
      };
      while (!active_in_program()) {
        if (program.remaining() == 0 || program.exited()) give_up("the window was never activated");
        program.exited(std::min<DWORD>(program.remaining(), 20));
      }
    } else if (step == L"ready") {
      if (!qovra::wv2::client::wait_for_line(log_path(), "\"call\":\"add_LostFocus\"", 0, program.left()))
        give_up("the web view was not made in time");
    } else if (step == L"ask" && i + 2 < args.size()) {
      std::string callback = utf16_to_utf8(args[++i]);
      std::string message = utf16_to_utf8(args[++i]);
      std::string command = "{\"cmd\":\"message\",\"text\":" + json_string(message) + "}";
      std::string log = log_path();
      std::size_t before = qovra::wv2::client::count_lines(log);
      HWND stub = stub_window(program.pid());
      if (stub == nullptr || !qovra::wv2::client::send_command(stub, command)) give_up("the page's message was not taken");
      // The reply script names the callback it settles: N, or N + 1 for an
      // error.
      auto line = wait_for_reply(log, std::stoi(callback), before, program);
      if (!line) give_up("no reply for callback " + callback);
      emit("{\"reply\":" + callback + ",\"line\":" + *line + "}");
    } else if (step == L"dark-mode") {
      DWORD light = 0;
      if (RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                          L"AppsUseLightTheme", REG_DWORD, &light, sizeof light) != ERROR_SUCCESS)
        give_up("cannot write AppsUseLightTheme");
      DWORD_PTR answer = 0;
      SendMessageTimeoutW(program.main_window(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"),
                          SMTO_BLOCK, program.remaining(), &answer);
    } else if (step == L"place" && i + 4 < args.size()) {
      int place[4];
      for (int& n : place) n = std::stoi(args[++i]);
      SetWindowPos(program.main_window(), nullptr, place[0], place[1], place[2], place[3],
                   SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (step == L"box") {
      HWND box = program.wait_for(L"#32770");
      wchar_t title[256] = {};
      GetWindowTextW(box, title, 256);
      emit("{\"box\":{\"title\":" + json_string(utf16_to_utf8(title)) + ",\"text\":" + json_string(dialog_text(box)) + "}}");
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    } else if (step == L"answer" && i + 1 < args.size()) {
      const std::wstring label = args[++i];
      HWND box = program.wait_for(L"#32770");
      wchar_t title[256] = {};
      GetWindowTextW(box, title, 256);
      RECT place{};
      GetWindowRect(box, &place);
      std::string buttons;
      HWND chosen = nullptr;
      for (HWND button : child_windows(box, L"Button")) {
        wchar_t text[256] = {};
        GetWindowTextW(button, text, 256);
        std::wstring shown(text);
        std::erase(shown, L'&');  // the access key's mark
        buttons += (buttons.empty() ? "" : ",") + json_string(utf16_to_utf8(shown));
        if (shown == label) chosen = button;
      }
      emit("{\"answer\":{\"title\":" + json_string(utf16_to_utf8(title)) + ",\"texts\":" + child_texts(box) +
           ",\"buttons\":[" + buttons + "],\"rect\":[" + std::to_string(place.left) + "," +
           std::to_string(place.top) + "," + std::to_string(place.right - place.left) + "," +
           std::to_string(place.bottom - place.top) + "]}}");
      char line[16];
      if (std::fgets(line, sizeof line, stdin) == nullptr) give_up("the test went away");
      if (chosen == nullptr) {
        program.kill();
        give_up("the box has no button " + utf16_to_utf8(label));
      }
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(chosen), BN_CLICKED),
                   reinterpret_cast<LPARAM>(chosen));
    } else if (step == L"sysclose") {
      // What Wine turns the desktop's WM_DELETE_WINDOW into.
      PostMessageW(program.main_window(), WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (step == L"early-close") {
      PostMessageW(program.wait_closely_for(L"Window Class"), WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (step == L"exit") {
      emit("{\"exit\":" + std::to_string(program.exit_code()) + "}");
    } else {
      program.kill();
      give_up("unknown step " + utf16_to_utf8(step));
    }
  }
  program.kill();
  return 0;
}

int open(const std::vector<std::wstring>& args) {
  if (args.size() < 2) give_up("usage: probe open <address> [<program>]");
  std::optional<std::string> program;
  if (args.size() > 2) program = utf16_to_utf8(args[2]);
  qovra::win32::Win32ShellOpener opener;
  auto opened = opener.open(utf16_to_utf8(args[1]), program);
  emit("{\"opened\":" + std::string(opened ? "true" : "false") +
       ",\"error\":" + (opened ? std::string("null") : json_string(opened.error().describe())) +
       ",\"notFoundText\":" + json_string(qovra::win32::os_error(ERROR_FILE_NOT_FOUND).text()) + "}");
  return 0;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::wstring> args(argv + 1, argv + argc);
  LocalFree(argv);
  if (args.empty()) give_up("usage: probe launch|open ...");
  if (args[0] == L"launch") return launch(args);
  if (args[0] == L"open") return open(args);
  give_up("unknown command");
}
