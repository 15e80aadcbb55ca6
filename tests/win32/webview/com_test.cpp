// The COM helpers: handler objects, HRESULT texts, UTF-16 texts.
#include <gtest/gtest.h>

#include <stdexcept>

#include "host/win32/com/handler.hpp"
#include "host/win32/com/hresult.hpp"
#include "host/win32/com/registrations.hpp"
#include "host/win32/com/utf16.hpp"

namespace qovra::win32 {
namespace {

using ScriptDone = ICoreWebView2ExecuteScriptCompletedHandler;

// Release returns the count after the decrement, which equals the count before AddRef, so the pair
// reads it without changing it.
ULONG references(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

TEST(Handler, AnswersItsOwnInterfaceAndCountsReferences) {
  auto handler = make_handler<ScriptDone>([](HRESULT, LPCWSTR) { return S_OK; });
  EXPECT_EQ(references(handler.Get()), 1u);
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(handler.As(&unknown), S_OK);
  ComPtr<ScriptDone> again;
  ASSERT_EQ(unknown.As(&again), S_OK);
  EXPECT_EQ(again.Get(), handler.Get());
  // Three owners: handler, unknown and again.
  EXPECT_EQ(references(handler.Get()), 3u);
  ComPtr<ICoreWebView2WebMessageReceivedEventHandler> other;
  // A refused query must also leave the out pointer null and add no reference; the final count of
  // 1 confirms the latter.
  EXPECT_EQ(handler.As(&other), E_NOINTERFACE);
  EXPECT_EQ(other.Get(), nullptr);
  EXPECT_EQ(handler->QueryInterface(__uuidof(IUnknown), nullptr), E_POINTER);
  unknown.Reset();
  again.Reset();
  EXPECT_EQ(references(handler.Get()), 1u);
}

TEST(Handler, InvokeForwardsItsArgumentsAndContainsExceptions) {
  std::wstring seen;
  HRESULT code = S_OK;
  auto handler = make_handler<ScriptDone>([&](HRESULT result, LPCWSTR json) {
    code = result;
    seen = json;
    // A success code other than S_OK, so the check shows that Invoke passes the callback's own
    // result on.
    return S_FALSE;
  });
  EXPECT_EQ(handler->Invoke(E_ABORT, L"\"done\""), S_FALSE);
  EXPECT_EQ(code, E_ABORT);
  EXPECT_EQ(seen, L"\"done\"");

  // The return type is spelled out because a body that only throws would be deduced as void.
  auto throwing = make_handler<ScriptDone>([](HRESULT, LPCWSTR) -> HRESULT { throw std::runtime_error("x"); });
  EXPECT_EQ(throwing->Invoke(S_OK, L""), E_UNEXPECTED);
  // With no callable to run, Invoke does nothing and reports success.
  auto empty = make_handler<ScriptDone>(nullptr);
  EXPECT_EQ(empty->Invoke(S_OK, L""), S_OK);
}

TEST(Handler, SurvivesLosingItsLastOutsideReferenceWhileItRuns) {
  // What a close request does: the window goes, and with it every
  // registration, while the runtime's call is still inside the handler.
  ComPtr<ScriptDone> held;
  // The handler keeps a copy of this pointer. Once the local one is reset, watch expires exactly
  // when the handler's captures are destroyed.
  auto owned_by_handler = std::make_shared<int>(1);
  std::weak_ptr<int> watch = owned_by_handler;
  bool alive_after_reset = false;
  held = make_handler<ScriptDone>([&, owned_by_handler](HRESULT, LPCWSTR) {
    // held is captured by reference, so this drops the last outside reference in the middle of the
    // call. The next line still uses the captures, which works only if Invoke keeps the handler
    // alive itself.
    held.Reset();
    alive_after_reset = !watch.expired();
    return S_OK;
  });
  owned_by_handler.reset();
  // A raw pointer, so the call adds no reference that would hide an early destruction.
  ScriptDone* raw = held.Get();
  EXPECT_EQ(raw->Invoke(S_OK, L""), S_OK);
  EXPECT_TRUE(alive_after_reset);
  EXPECT_EQ(held.Get(), nullptr);
  // Whatever kept the handler alive during the call must be given up by its end, or the handler
  // would leak.
  EXPECT_TRUE(watch.expired());
}

TEST(Handler, ReleasesWhatItCapturesWithItsLastReference) {
  auto captured = std::make_shared<int>(1);
  {
    auto handler = make_handler<ScriptDone>([captured](HRESULT, LPCWSTR) { return S_OK; });
    // One count for the local and one for the handler; a third would mean a stray copy left by
    // make_handler.
    EXPECT_EQ(captured.use_count(), 2);
  }
  EXPECT_EQ(captured.use_count(), 1);
}

TEST(Hresult, CarriesTheCodeAndTheSystemsMessage) {
  // Win32 error 2 becomes 0x80070000 | 2 = 0x80070002, the code expected below.
  const Error error = hresult_error("the WebView2 environment cannot be created", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(error.text(), "the WebView2 environment cannot be created");
  ASSERT_NE(error.cause(), nullptr);
  // rfind with position 0 tests for a prefix. Only the code and the bracket are compared, because
  // the system's message depends on its language.
  EXPECT_EQ(error.cause()->text().rfind("0x80070002 (", 0), 0u) << error.cause()->text();
  EXPECT_NE(error.describe().find("0x80070002"), std::string::npos);
  // A code the system has no text for is still named.
  EXPECT_EQ(hresult_text(static_cast<HRESULT>(0xA0001234)), "0xA0001234");
}

TEST(Utf16, PairsBecomeOneCharacterAndLoneSurrogatesBecomeReplacements) {
  const std::string fffd = "\xEF\xBF\xBD";
  // The pair D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 = U+1F600, four bytes in UTF-8. In D83D
  // D83D DE00 the first unit is alone and replaced, while the second still pairs. The case with a
  // leading NUL shows that the length counts, not a terminator.
  const std::pair<std::wstring, std::string> cases[] = {
      {L"", ""},
      {L"greet", "greet"},
      {L"\u00fc\u20ac", "\xC3\xBC\xE2\x82\xAC"},
      {std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}, "\xF0\x9F\x98\x80"},
      {std::wstring{L'a', wchar_t(0xD83D)}, "a" + fffd},
      {std::wstring{wchar_t(0xDE00), L'b'}, fffd + "b"},
      {std::wstring{wchar_t(0xD83D), wchar_t(0xD83D), wchar_t(0xDE00)}, fffd + "\xF0\x9F\x98\x80"},
      {std::wstring{wchar_t(0xDE00), wchar_t(0xD83D)}, fffd + fffd},
      {std::wstring(1, L'\0') + L"x", std::string(1, '\0') + "x"},
      {std::wstring{wchar_t(0xFFFF)}, "\xEF\xBF\xBF"},
  };
  for (const auto& [wide, utf8] : cases) {
    EXPECT_EQ(utf16_to_utf8(wide), utf8);
  }
  EXPECT_EQ(utf8_to_utf16("\xC3\xBC\xF0\x9F\x98\x80"), (std::wstring{L'\u00fc', wchar_t(0xD83D), wchar_t(0xDE00)}));
  // The byte FF cannot occur in UTF-8, so it turns into one U+FFFD and does not fail the whole
  // text.
  EXPECT_EQ(utf8_to_utf16("a\xFF"), (std::wstring{L'a', wchar_t(0xFFFD)}));
}

}  // namespace
}  // namespace qovra::win32
