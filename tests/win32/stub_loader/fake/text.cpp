/*
 * Converts strings between UTF-16 and UTF-8, copies them into COM memory and reads environment
 * variables.
 */
#include "text.hpp"

#include <cstring>

namespace qovra::wv2 {

std::string utf8(std::wstring_view text) {
  if (text.empty()) return {};
  // The first call only measures and the second fills. Passing the length keeps a terminator out
  // of the count; empty text returned earlier because Win32 rejects a length of 0.
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string utf8_or_empty(LPCWSTR text) { return text ? utf8(text) : std::string(); }

HRESULT co_string(std::wstring_view text, LPWSTR* out) noexcept {
  if (!out) return E_POINTER;
  *out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (!*out) return E_OUTOFMEMORY;
  // A string_view need not end in a null, so the terminator is written separately.
  std::memcpy(*out, text.data(), text.size() * sizeof(wchar_t));
  (*out)[text.size()] = L'\0';
  return S_OK;
}

std::wstring environment_variable(const wchar_t* name) {
  const DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return {};
  std::wstring value(n, L'\0');
  // The measured size includes the terminator but the second result does not: for "ab", n is 3 and
  // the string shrinks to 2.
  value.resize(GetEnvironmentVariableW(name, value.data(), n));
  return value;
}

// Unset, empty and "0" are off; anything else, even "false", is on.
bool environment_flag(const wchar_t* name) {
  const std::wstring v = environment_variable(name);
  return !v.empty() && v != L"0";
}

}  // namespace qovra::wv2
