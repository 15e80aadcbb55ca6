#pragma once
// Reading the texts of a box the installer or the program shows, for the
// installer tests' helper programs.

#include <windows.h>

#include <string>

namespace qovra::installer_test {

inline std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                      nullptr);
  return out;
}

// The control's own text, asked of its window procedure (a rich edit keeps
// its text there); line breaks become spaces and '&' marks are dropped.
inline std::wstring text_of(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) return {};
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                      2000, &copied);
  text.resize(copied);
  std::wstring plain;
  for (wchar_t c : text) {
    if (c == L'&') continue;
    plain += (c == L'\r' || c == L'\n') ? L' ' : c;
  }
  return plain;
}

// A message box keeps its text in the static control 0xFFFF, a task dialog
// (the program's own boxes) in several static controls, read in order.
inline std::wstring box_text(HWND box) {
  if (HWND text = GetDlgItem(box, 0xFFFF)) return text_of(text);
  std::wstring all;
  for (HWND child = FindWindowExW(box, nullptr, L"Static", nullptr); child != nullptr;
       child = FindWindowExW(box, child, L"Static", nullptr)) {
    const std::wstring text = text_of(child);
    if (!text.empty()) all += (all.empty() ? L"" : L" ") + text;
  }
  return all;
}

}  // namespace qovra::installer_test
