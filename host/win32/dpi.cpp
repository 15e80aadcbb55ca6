/*
 * Finds the newer DPI functions by name and falls back to older ones, since a direct import of an
 * absent function would keep the program from loading. The queries keep the pointer they found in
 * a function-local static, so each searches once, even when the answer is null.
 */
#include "host/win32/dpi.hpp"

#include <shellscalingapi.h>

namespace qovra::win32 {

namespace {

// Through void(*)() so that the cast says plainly that the signature is ours.
template <class Function>
Function lookup(HMODULE module, const char* name) noexcept {
  // A missing library looks the same as a missing function, so callers test one pointer.
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Takes no reference on the module; the direct calls to GetDC and others already keep it loaded.
HMODULE user32() noexcept { return GetModuleHandleW(L"user32.dll"); }

HMODULE shcore() noexcept {
  // Kept loaded for the rest of the process: its DPI queries are used again.
  static HMODULE module = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return module;
}

}  // namespace

void make_process_dpi_aware() noexcept {
  using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  using SetAwareness = HRESULT(WINAPI*)(PROCESS_DPI_AWARENESS);
  using SetAware = BOOL(WINAPI*)();
  if (auto set_context = lookup<SetContext>(user32(), "SetProcessDpiAwarenessContext")) {
    // The function being present does not mean v2 is accepted, so a refusal tries v1. The later
    // branches are reached only when a function is missing, not when a call fails.
    if (!set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2))
      set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
  } else if (auto set_awareness = lookup<SetAwareness>(shcore(), "SetProcessDpiAwareness")) {
    set_awareness(PROCESS_PER_MONITOR_DPI_AWARE);
  } else if (auto set_aware = lookup<SetAware>(user32(), "SetProcessDPIAware")) {
    set_aware();
  }
}

UINT window_dpi(HWND window) noexcept {
  using GetForWindow = UINT(WINAPI*)(HWND);
  static auto get_for_window = lookup<GetForWindow>(user32(), "GetDpiForWindow");
  if (get_for_window != nullptr) {
    // Zero means the window handle was not valid; the device context is asked instead.
    if (UINT dpi = get_for_window(window); dpi != 0) return dpi;
  }
  HDC dc = GetDC(window);
  int dpi = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSX) : 0;
  if (dc != nullptr) ReleaseDC(window, dc);
  return dpi > 0 ? static_cast<UINT>(dpi) : kBaseDpi;
}

UINT monitor_dpi(HMONITOR monitor) noexcept {
  using GetForMonitor = HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);
  static auto get_for_monitor = lookup<GetForMonitor>(shcore(), "GetDpiForMonitor");
  UINT x = 0, y = 0;
  if (get_for_monitor != nullptr && SUCCEEDED(get_for_monitor(monitor, MDT_EFFECTIVE_DPI, &x, &y)) && x != 0)
    return x;
  return kBaseDpi;
}

int system_metric(int index, UINT dpi) noexcept {
  using GetForDpi = int(WINAPI*)(int, UINT);
  static auto get_for_dpi = lookup<GetForDpi>(user32(), "GetSystemMetricsForDpi");
  if (get_for_dpi != nullptr) return get_for_dpi(index, dpi);
  // This older call takes no DPI, so `dpi` has no effect here.
  return GetSystemMetrics(index);
}

RECT outer_for_client(RECT client, DWORD style, DWORD ex_style, UINT dpi) noexcept {
  using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static auto adjust_for_dpi = lookup<AdjustForDpi>(user32(), "AdjustWindowRectExForDpi");
  RECT outer = client;
  if (adjust_for_dpi == nullptr || !adjust_for_dpi(&outer, style, FALSE, ex_style, dpi)) {
    // Starts again from `client`, so nothing a failed call left in `outer` is added twice.
    outer = client;
    AdjustWindowRectEx(&outer, style, FALSE, ex_style);
  }
  return outer;
}

}  // namespace qovra::win32
