#include "host/win32/shell_opener.hpp"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <filesystem>
#include <vector>

#include "host/win32/system_error.hpp"
#include "host/win32/com/utf16.hpp"

namespace qovra::win32 {

namespace {

// The shell's verbs may use COM; the apartment ends with the call.
class ShellApartment {
 public:
  ShellApartment() noexcept
      : initialized_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
  ~ShellApartment() {
    if (initialized_) CoUninitialize();
  }
  ShellApartment(const ShellApartment&) = delete;
  ShellApartment& operator=(const ShellApartment&) = delete;

 private:
  bool initialized_;
};

// ShellExecuteW answers with a small number and not always a thread error;
// a failure must never read "The operation completed successfully".
DWORD error_of_shell_result(INT_PTR result) {
  if (DWORD last = GetLastError(); last != ERROR_SUCCESS) return last;
  switch (result) {
    case SE_ERR_NOASSOC:
      return ERROR_NO_ASSOCIATION;
    case SE_ERR_SHARE:
      return ERROR_SHARING_VIOLATION;
    case SE_ERR_DLLNOTFOUND:
      return ERROR_DLL_NOT_FOUND;
    case 0:
      return ERROR_OUTOFMEMORY;
    default:
      return result > 0 ? static_cast<DWORD>(result) : ERROR_GEN_FAILURE;
  }
}

// PATH's folders in order, never the current folder: a program found there
// would be whatever a download left beside the user's files.
std::optional<std::wstring> find_program(const std::wstring& name) {
  if (name.find_first_of(L"\\/:") != std::wstring::npos) return std::nullopt;
  DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring path(size, L'\0');
  path.resize(GetEnvironmentVariableW(L"PATH", path.data(), size));
  std::filesystem::path file(name);
  // Only programs: a batch file would be run by the command interpreter.
  std::vector<std::wstring> names;
  if (file.has_extension())
    names.push_back(name);
  else
    names = {name + L".exe", name + L".com"};
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(L';', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring folder = path.substr(start, end - start);
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') folder = folder.substr(1, folder.size() - 2);
    if (!folder.empty() && std::filesystem::path(folder).is_absolute()) {
      for (const auto& candidate : names) {
        std::error_code error;
        auto full = std::filesystem::path(folder) / candidate;
        if (std::filesystem::is_regular_file(full, error)) return full.wstring();
      }
    }
    start = end + 1;
  }
  return std::nullopt;
}

Result<void> start_program(const std::string& program, const std::wstring& argument) {
  auto found = find_program(utf8_to_utf16(program));
  if (!found) return Unexpected(os_error(ERROR_FILE_NOT_FOUND));
  std::wstring command_line = quote_argument(*found) + L" " + quote_argument(argument);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(found->c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return Unexpected(os_error(GetLastError()));
  // The program is not tracked.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return {};
}

}  // namespace

std::wstring quote_argument(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count double only before a quote.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

Result<void> Win32ShellOpener::open(const std::string& path, const std::optional<std::string>& program) {
  ShellApartment apartment;
  std::wstring wide = utf8_to_utf16(path);
  if (program) return start_program(*program, wide);
  std::wstring item = L"\"" + wide + L"\"";
  // This thread has no message loop and ends COM as soon as the call
  // returns: a handler that starts asynchronously must be done by then.
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;  // failures are answered, not shown
  info.lpVerb = L"open";
  info.lpFile = item.c_str();
  info.nShow = SW_SHOW;
  SetLastError(ERROR_SUCCESS);
  if (ShellExecuteExW(&info)) return {};
  const DWORD error = GetLastError();
  const auto result = reinterpret_cast<INT_PTR>(info.hInstApp);
  return Unexpected(os_error(result > 0 && result <= 32 ? error_of_shell_result(result) : error));
}

}  // namespace qovra::win32
