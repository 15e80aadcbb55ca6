#include "host/win32/missing_runtime.hpp"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include "host/win32/com/utf16.hpp"

#ifndef QOVRA_RUNTIME_DOWNLOAD_URL
#error "the build passes cmake/AppFacts.cmake's QOVRA_RUNTIME_DOWNLOAD_URL"
#endif

namespace qovra::win32 {

std::wstring runtime_download_page() { return utf8_to_utf16(QOVRA_RUNTIME_DOWNLOAD_URL); }

bool open_runtime_download_page() noexcept {
  try {
    // Shell handlers may need COM; a thread that has it already keeps it.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::wstring page = runtime_download_page();
    SHELLEXECUTEINFOW open{};
    open.cbSize = sizeof open;
    // Done before returning: the program ends right after.
    open.fMask = SEE_MASK_NOASYNC;
    open.lpVerb = L"open";
    open.lpFile = page.c_str();
    open.nShow = SW_SHOWNORMAL;
    const bool opened = ShellExecuteExW(&open) != FALSE;
    if (SUCCEEDED(com)) CoUninitialize();
    return opened;
  } catch (...) {
    return false;
  }
}

}  // namespace qovra::win32
