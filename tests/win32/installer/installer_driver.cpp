// Test helper: goes through the installer's or uninstaller's pages as a user
// would, one step per argument, and reads what they show. It finds the
// wizard and message boxes of any process, as the uninstaller runs from a
// copy of itself.
// Usage: qovra_installer_driver [start <program> [arguments...] --] <step>...
// Steps:
//   next, cancel          click the wizard's Next (Install, Uninstall,
//                         Finish) or Cancel button once it is enabled, and
//                         wait for another page, a message box, or the end
//   click=<text>          click the control of the page whose text has <text>
//                         (or, as #<id>, whose control id is <id>)
//   ready                 wait until the wizard's Next button is enabled
//   expect=<text>         wait until a control of the wizard or a box has it
//   absent=<text>         no control of the wizard has it
//   state=<text>=<state>  the control is checked, unchecked or hidden
//   box=<button id>[:<text>]  wait for a message box (whose text has <text>),
//                         print its text, click the button (1 OK, 2 Cancel,
//                         4 Retry, 6 Yes, 7 No)
//   wait-box              wait for a message box
//   details               print the lines of the install details
//   shot=<file.bmp>       the wizard (or a box, when one is open) as a bitmap
//   window=<class>        wait for a visible top-level window of the class
//   gone=<class>          wait until there is none
//   close=<class>         send those windows the window manager's close request
//   record=<file>         (alone) write the next argument to <file>: a
//                         stand-in for the browser the shell would start
// Ends with the started program's exit code once it has ended, or 0; with
// 125 when a step fails.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include "box_text.hpp"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

using qovra::installer_test::box_text;
using qovra::installer_test::text_of;
using qovra::installer_test::utf8;

constexpr ULONGLONG kStepMilliseconds = 30000;

std::wstring class_of(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

std::vector<HWND> top_level_dialogs() {
  std::vector<HWND> found;
  EnumWindows(
      [](HWND window, LPARAM list) -> BOOL {
        if (IsWindowVisible(window) && class_of(window) == L"#32770")
          reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// The wizard holds its page, a dialog of its own.
HWND page_of(HWND wizard) { return FindWindowExW(wizard, nullptr, L"#32770", nullptr); }
bool is_box(HWND window) {
  return GetDlgItem(window, 0xFFFF) != nullptr ||
         (page_of(window) == nullptr && FindWindowExW(window, nullptr, L"Static", nullptr) != nullptr);
}

HWND find_box(const std::wstring& text = L"") {
  for (HWND window : top_level_dialogs())
    if (is_box(window) && box_text(window).find(text) != std::wstring::npos) return window;
  return nullptr;
}

HWND find_wizard() {
  for (HWND window : top_level_dialogs())
    if (!is_box(window) && page_of(window) != nullptr) return window;
  return nullptr;
}

std::vector<HWND> descendants(HWND parent) {
  std::vector<HWND> found;
  EnumChildWindows(
      parent,
      [](HWND window, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

HWND control_with(HWND parent, const std::wstring& text) {
  if (parent == nullptr) return nullptr;
  for (HWND control : descendants(parent))
    if (text_of(control).find(text) != std::wstring::npos) return control;
  return nullptr;
}

template <typename Condition>
bool wait_for(Condition condition) {
  const ULONGLONG deadline = GetTickCount64() + kStepMilliseconds;
  while (!condition()) {
    if (GetTickCount64() > deadline) return false;
    Sleep(50);
  }
  return true;
}

// Posted, not sent: the click may open a modal box, which would hold a sent
// message until it is answered.
void click(HWND control) { PostMessageW(control, BM_CLICK, 0, 0); }

// A box that was not open before: the program's own boxes may be.
bool new_box(const std::vector<HWND>& before) {
  for (HWND window : top_level_dialogs())
    if (is_box(window) && std::find(before.begin(), before.end(), window) == before.end()) return true;
  return false;
}

bool press_wizard_button(int id) {
  HWND wizard = nullptr;
  HWND button = nullptr;
  if (!wait_for([&] {
        wizard = find_wizard();
        button = wizard ? GetDlgItem(wizard, id) : nullptr;
        return button && IsWindowVisible(button) && IsWindowEnabled(button) && IsWindowEnabled(wizard);
      }))
    return false;
  HWND page = page_of(wizard);
  const std::vector<HWND> before = top_level_dialogs();
  click(button);
  return wait_for([&] {
    if (!IsWindow(wizard) || !IsWindowVisible(wizard) || new_box(before)) return true;
    HWND now = page_of(wizard);
    return now != page && now != nullptr && IsWindowVisible(now);
  });
}

// The rows of the install details, a list view in the installer's process,
// read through memory there.
bool print_details() {
  HWND wizard = find_wizard();
  HWND list = wizard ? FindWindowExW(page_of(wizard), nullptr, WC_LISTVIEWW, nullptr) : nullptr;
  if (list == nullptr) return false;
  DWORD process_id = 0;
  GetWindowThreadProcessId(list, &process_id);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process_id);
  if (process == nullptr) return false;
  constexpr int kChars = 1024;
  auto* remote = static_cast<char*>(
      VirtualAllocEx(process, nullptr, sizeof(LVITEMW) + kChars * sizeof(wchar_t), MEM_COMMIT, PAGE_READWRITE));
  const auto rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < rows; ++row) {
    LVITEMW item{};
    item.iSubItem = 0;
    item.cchTextMax = kChars;
    item.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(LVITEMW));
    WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
    SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(remote));
    wchar_t text[kChars] = {};
    ReadProcessMemory(process, remote + sizeof(LVITEMW), text, sizeof text - sizeof(wchar_t), nullptr);
    std::printf("detail: %s\n", utf8(text).c_str());
  }
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  return true;
}

std::vector<unsigned char> capture(HWND window, int& width, int& height) {
  RECT rect{};
  GetWindowRect(window, &rect);
  width = rect.right - rect.left;
  height = rect.bottom - rect.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  SelectObject(memory, old);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  const int stride = (width * 3 + 3) & ~3;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(stride) * height);
  GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// Taken once two captures in a row agree: the page has finished painting.
bool shot(const std::wstring& path) {
  HWND window = nullptr;
  if (!wait_for([&] { return (window = find_box()) != nullptr || (window = find_wizard()) != nullptr; }))
    return false;
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
  int width = 0;
  int height = 0;
  std::vector<unsigned char> last = capture(window, width, height);
  std::vector<unsigned char> pixels;
  if (!wait_for([&] {
        Sleep(150);
        pixels = capture(window, width, height);
        const bool same = pixels == last;
        last = pixels;
        return same;
      }))
    return false;
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
  FILE* out = _wfopen(path.c_str(), L"wb");
  if (out == nullptr) return false;
  std::fwrite(&file, sizeof file, 1, out);
  std::fwrite(&info, sizeof info, 1, out);
  std::fwrite(pixels.data(), 1, pixels.size(), out);
  std::fclose(out);
  return true;
}

HWND visible_window_of_class(const std::wstring& name) {
  HWND window = nullptr;
  while ((window = FindWindowExW(nullptr, window, name.c_str(), nullptr)) != nullptr)
    if (IsWindowVisible(window)) return window;
  return nullptr;
}

bool run_step(const std::wstring& step) {
  const std::size_t equals = step.find(L'=');
  const std::wstring verb = step.substr(0, equals);
  const std::wstring arg = equals == std::wstring::npos ? L"" : step.substr(equals + 1);
  if (verb == L"next") return press_wizard_button(IDOK);
  if (verb == L"cancel") return press_wizard_button(IDCANCEL);
  if (verb == L"ready") {
    return wait_for([] {
      HWND wizard = find_wizard();
      HWND button = wizard ? GetDlgItem(wizard, IDOK) : nullptr;
      return button && IsWindowEnabled(button) && IsWindowEnabled(wizard);
    });
  }
  if (verb == L"click") {
    HWND control = nullptr;
    if (!wait_for([&] {
          HWND wizard = find_wizard();
          HWND page = wizard ? page_of(wizard) : nullptr;
          if (page != nullptr && !arg.empty() && arg[0] == L'#')
            return (control = GetDlgItem(page, std::wcstol(arg.c_str() + 1, nullptr, 10))) != nullptr;
          return (control = control_with(page, arg)) != nullptr;
        }))
      return false;
    click(control);
    return true;
  }
  if (verb == L"expect") {
    return wait_for([&] {
      HWND box = find_box();
      return control_with(box ? box : find_wizard(), arg) != nullptr;
    });
  }
  if (verb == L"absent") return find_wizard() != nullptr && control_with(find_wizard(), arg) == nullptr;
  if (verb == L"state") {
    const std::size_t split = arg.rfind(L'=');
    const std::wstring text = arg.substr(0, split);
    const std::wstring want = arg.substr(split + 1);
    HWND control = control_with(find_wizard(), text);
    if (control == nullptr) return false;
    std::wstring got = !IsWindowVisible(control) ? L"hidden"
                       : SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? L"checked"
                                                                                 : L"unchecked";
    if (got != want) std::fprintf(stderr, "driver: '%s' is %s\n", utf8(text).c_str(), utf8(got).c_str());
    return got == want;
  }
  if (verb == L"box") {
    const std::size_t colon = arg.find(L':');
    const std::wstring with = colon == std::wstring::npos ? L"" : arg.substr(colon + 1);
    HWND box = nullptr;
    if (!wait_for([&] { return (box = find_box(with)) != nullptr; })) return false;
    std::printf("box: %s\n", utf8(box_text(box)).c_str());
    std::fflush(stdout);
    HWND button = GetDlgItem(box, std::wcstol(arg.c_str(), nullptr, 10));
    if (button == nullptr) return false;
    click(button);
    return wait_for([&] { return !IsWindow(box) || !IsWindowVisible(box); });
  }
  if (verb == L"wait-box") return wait_for([] { return find_box() != nullptr; });
  if (verb == L"details") return print_details();
  if (verb == L"shot") return shot(arg);
  if (verb == L"window") return wait_for([&] { return visible_window_of_class(arg) != nullptr; });
  if (verb == L"close") {
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, arg.c_str(), nullptr)) != nullptr)
      PostMessageW(window, WM_CLOSE, 0, 0);
    return true;
  }
  if (verb == L"gone") return wait_for([&] { return visible_window_of_class(arg) == nullptr; });
  std::fprintf(stderr, "driver: unknown step %s\n", utf8(step).c_str());
  return false;
}

}  // namespace

int main() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 2) {
    std::fprintf(stderr, "usage: qovra_installer_driver [start <program> [arguments...] --] <step>...\n");
    return 2;
  }
  if (std::wcsncmp(argv[1], L"record=", 7) == 0) {
    FILE* out = _wfopen(argv[1] + 7, L"wb");
    if (out == nullptr) return 2;
    std::fputs(argc > 2 ? utf8(argv[2]).c_str() : "", out);
    std::fclose(out);
    return 0;
  }
  int next = 1;
  HANDLE program = nullptr;
  if (std::wcscmp(argv[1], L"start") == 0 && argc > 2) {
    std::wstring command = L"\"" + std::wstring(argv[2]) + L"\"";
    for (next = 3; next < argc && std::wcscmp(argv[next], L"--") != 0; ++next)
      command += L" " + std::wstring(argv[next]);
    ++next;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
      std::fprintf(stderr, "driver: cannot start %s: error %lu\n", utf8(argv[2]).c_str(), GetLastError());
      return 125;
    }
    CloseHandle(process.hThread);
    program = process.hProcess;
  }
  for (; next < argc; ++next) {
    if (!run_step(argv[next])) {
      std::fprintf(stderr, "driver: step '%s' failed\n", utf8(argv[next]).c_str());
      if (program != nullptr) TerminateProcess(program, 124);
      return 125;
    }
    std::fflush(stdout);
  }
  DWORD exit_code = 0;
  if (program != nullptr) {
    if (WaitForSingleObject(program, static_cast<DWORD>(kStepMilliseconds)) != WAIT_OBJECT_0) {
      std::fprintf(stderr, "driver: the program did not end\n");
      TerminateProcess(program, 124);
      return 125;
    }
    GetExitCodeProcess(program, &exit_code);
  }
  LocalFree(argv);
  return static_cast<int>(exit_code);
}
