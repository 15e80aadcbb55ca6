// The environment options object as the runtime reads it.
#include <gtest/gtest.h>

#include "host/win32/com/co_task.hpp"
#include "host/win32/profile_options.hpp"

namespace qovra::win32::webview {
namespace {

// Checks the environment options object through its COM getters and setters, and beside it the
// values worked out for it: the target browser version, the browser arguments and the user's
// interface language. The object tests each make a fresh object, so a string put in one cannot
// show in another. They read strings through one helper, which takes the getter as a member
// pointer, expects S_OK and returns a std::wstring of its own, so the result outlives the text the
// getter handed out.
std::wstring read(ICoreWebView2EnvironmentOptions* options,
                  HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*get)(LPWSTR*)) {
  CoTaskString text;
  EXPECT_EQ((options->*get)(out_string(text)), S_OK);
  return std::wstring(view(text));
}

TEST(EnvironmentOptions, AnswersOnlyTheInterfaceItImplements) {
  auto options = make_environment_options();
  const struct {
    IID iid;
    HRESULT answer;
  } table[] = {
      {__uuidof(IUnknown), S_OK},
      {__uuidof(ICoreWebView2EnvironmentOptions), S_OK},
      {__uuidof(ICoreWebView2EnvironmentOptions2), E_NOINTERFACE},
      {__uuidof(ICoreWebView2EnvironmentOptions3), E_NOINTERFACE},
      {__uuidof(ICoreWebView2EnvironmentOptions4), E_NOINTERFACE},
      {__uuidof(ICoreWebView2EnvironmentOptions5), E_NOINTERFACE},
      {__uuidof(ICoreWebView2EnvironmentOptions6), E_NOINTERFACE},
      {__uuidof(ICoreWebView2EnvironmentOptions7), E_NOINTERFACE},
      {__uuidof(ICoreWebView2EnvironmentOptions8), E_NOINTERFACE},
      {__uuidof(IDispatch), E_NOINTERFACE},
  };
  for (const auto& row : table) {
    // The pointer starts as a non-null dummy so that the null check below means something: a
    // refusal that left it untouched would fail here, while a nullptr start would hide it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(options->QueryInterface(row.iid, &out), row.answer);
    if (row.answer == S_OK) {
      EXPECT_EQ(out, static_cast<void*>(options.Get()));
      // A successful QueryInterface adds a reference for the caller. Giving it back in each round
      // keeps the count where the row found it.
      static_cast<IUnknown*>(out)->Release();
    } else {
      EXPECT_EQ(out, nullptr);
    }
  }
}

TEST(EnvironmentOptions, HandsOutItsOwnCopiesOfWhatWasPut) {
  auto options = make_environment_options();
  using O = ICoreWebView2EnvironmentOptions;
  EXPECT_EQ(read(options.Get(), &O::get_AdditionalBrowserArguments), L"");
  EXPECT_EQ(read(options.Get(), &O::get_Language), L"");
  EXPECT_EQ(read(options.Get(), &O::get_TargetCompatibleBrowserVersion), target_browser_version());
  EXPECT_EQ(options->put_Language(L"de-CH"), S_OK);
  EXPECT_EQ(options->put_AdditionalBrowserArguments(L"--lang=de"), S_OK);
  EXPECT_EQ(read(options.Get(), &O::get_Language), L"de-CH");
  EXPECT_EQ(read(options.Get(), &O::get_AdditionalBrowserArguments), L"--lang=de");
  // Two reads are two allocations, each the caller's to free.
  LPWSTR first = nullptr;
  LPWSTR second = nullptr;
  ASSERT_EQ(options->get_Language(&first), S_OK);
  ASSERT_EQ(options->get_Language(&second), S_OK);
  // Compared while both are still allocated; after a free the allocator could rightly give the
  // same address twice.
  EXPECT_NE(first, second);
  CoTaskMemFree(first);
  CoTaskMemFree(second);
  // A null string is accepted and clears the earlier value, so de-CH reads back as empty.
  EXPECT_EQ(options->put_Language(nullptr), S_OK);
  EXPECT_EQ(read(options.Get(), &O::get_Language), L"");
  EXPECT_EQ(options->get_Language(nullptr), E_POINTER);
  // Starts as TRUE, so the check below fails if the getter succeeds without writing.
  BOOL allow = TRUE;
  EXPECT_EQ(options->get_AllowSingleSignOnUsingOSPrimaryAccount(&allow), S_OK);
  EXPECT_FALSE(allow);
}

TEST(EnvironmentOptions, TheTargetVersionIsTheSdksAndLooksLikeAVersion) {
  const std::wstring version = target_browser_version();
  // Searching backwards from position 0 can match only at index 0, which makes this a prefix test;
  // the last part of the version stays open.
  EXPECT_EQ(version.rfind(L"156.0.4314.", 0), 0u);
}

TEST(BrowserArguments, TheDefaultWhenNoneAreConfiguredElseExactlyTheConfigured) {
  const std::wstring standard = browser_arguments(std::nullopt);
  EXPECT_EQ(standard, L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection");
  EXPECT_EQ(standard.size(), 62u);
  EXPECT_EQ(browser_arguments(std::string("--lang=fr")), L"--lang=fr");
  // The bytes C3 BC are one UTF-8 character and must become the single U+00FC. The configured
  // feature list also replaces the default one and is not merged with it.
  EXPECT_EQ(browser_arguments(std::string("--disable-features=Foo --x=\xC3\xBC")), L"--disable-features=Foo --x=\u00fc");
  // Configured empty is configured: the default is not added.
  EXPECT_EQ(browser_arguments(std::string()), L"");
}

TEST(UserInterfaceLanguage, IsTheUsersDefaultAsALocaleName) {
  wchar_t expected[LOCALE_NAME_MAX_LENGTH] = {};
  ASSERT_NE(LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), expected, LOCALE_NAME_MAX_LENGTH,
                             LOCALE_ALLOW_NEUTRAL_NAMES),
            0);
  const std::wstring language = user_interface_language();
  EXPECT_EQ(language, expected);
  EXPECT_FALSE(language.empty());
  EXPECT_LT(language.size(), 32u);
}

}  // namespace
}  // namespace qovra::win32::webview
