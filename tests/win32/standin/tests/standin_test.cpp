// The stand-in against headless Chromium, for each runtime behaviour a
// program test relies on. One browser for the whole suite. Tests whose
// names say "Emulated" prove the stand-in's emulation, not Chromium.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <shlwapi.h>

#include <memory>

#include "host.hpp"
#include "linux_processes.hpp"
#include "text.hpp"

namespace qovra::wv2 {
namespace {

using test::Host;
using test::pump_until;
using test::settle;

// The base address of the test pages, ending in a slash so that tests append a bare file name. The
// port comes from QOVRA_WV2_PAGES_PORT: with the value 8123, pages() + L"order.html" names
// order.html at port 8123 of the loopback address.
std::wstring pages() {
  return L"http://127.0.0.1:" + environment_variable(L"QOVRA_WV2_PAGES_PORT") + L"/";
}

// One web message, copied out of its event args so that a test can inspect it after the callback
// has returned. string_hr keeps the result of TryGetWebMessageAsString, which tells a string
// message (S_OK) from another JSON value (E_INVALIDARG, with text left empty).
struct Message {
  HRESULT string_hr;
  std::wstring text, source, json;
};

// Shares one host, browser and web view among its tests, so the page, the bounds, the scale and
// added document scripts carry over from one test to the next. Tests therefore navigate to the
// page they need, put back the settings that later ones rely on, and remove handlers that capture
// their locals.
class StandIn : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. When the view can't be opened, opened stays
  // false and SetUp fails the tests before they touch a view that isn't there.
  static void SetUpTestSuite() {
    host = new Host();
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps the profiles of concurrent runs apart and gives browser() its marker:
    // process 312 uses the folder qovra-standin-312.
    data_folder = std::wstring(temp) + L"qovra-standin-" + std::to_wstring(GetCurrentProcessId());
    opened = host->open_view(test::options(L"de-CH", L"--disable-features=Translate").get(), data_folder.c_str());
    if (!opened) return;
    EventRegistrationToken t;
    host->view()->add_WebMessageReceived(
        test::message_handler([](ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) {
          // With &= a single false sticks: nothing sets the flag back, and TearDown reports it.
          on_ui_thread &= GetCurrentThreadId() == host->thread() && sender == host->view();
          LPWSTR text = nullptr, source = nullptr, json = nullptr;
          Message m;
          // The result is recorded, not checked, because a message that isn't a string is expected
          // to be refused here.
          m.string_hr = args->TryGetWebMessageAsString(&text);
          m.text = text ? text : L"";
          args->get_Source(&source);
          m.source = source ? source : L"";
          args->get_WebMessageAsJson(&json);
          m.json = json ? json : L"";
          // The getters allocate these strings for the caller. CoTaskMemFree takes null, so a
          // getter that gave nothing needs no check.
          CoTaskMemFree(text);
          CoTaskMemFree(source);
          CoTaskMemFree(json);
          messages.push_back(m);
          return S_OK;
        }).get(),
        &t);
  }
  static void TearDownTestSuite() {
    delete host;
    host = nullptr;
  }
  // A failed ASSERT in SetUp keeps gtest from running the test body. Clearing the messages makes
  // messages[0] and the counts given to wait_messages refer to the running test.
  void SetUp() override {
    ASSERT_TRUE(opened);
    messages.clear();
  }
  // Covers the callbacks that update on_ui_thread; the check is made here, after the test body,
  // for whichever of them ran.
  void TearDown() override { EXPECT_TRUE(on_ui_thread) << "a callback ran off the creating thread"; }

  // Runs a script in the page and returns its result as JSON text, so a string comes back with its
  // quotes: document.title gives "Messages" including them. The callback writes to locals by
  // reference, which is why the method pumps until done is set.
  static std::wstring run(const std::wstring& script) {
    std::wstring result;
    bool done = false;
    host->view()->ExecuteScript(script.c_str(), test::script_run([&](HRESULT hr, LPCWSTR json) {
                                  on_ui_thread &= GetCurrentThreadId() == host->thread();
                                  // The marker isn't valid JSON, so a test can't mistake a failed
                                  // call for a script's result; even a script returning that text
                                  // would give it in quotes.
                                  result = SUCCEEDED(hr) && json ? json : L"<failed>";
                                  done = true;
                                  return S_OK;
                                }).get());
    pump_until([&] { return done; });
    return result;
  }
  // Waits for at least n messages and returns false if pump_until gives up. More may still follow,
  // so tests that check what did not arrive call settle() as well.
  static bool wait_messages(size_t n) { return pump_until([&] { return messages.size() >= n; }); }

  // The suite's browser, found by its profile folder.
  static long browser() { return test::browser_process("qovra-standin-" + std::to_string(GetCurrentProcessId()) + "/"); }

  // Static because gtest makes a new fixture object for each test, while the host has to outlive
  // them. TearDownTestSuite deletes it.
  static inline Host* host = nullptr;
  static inline bool opened = false;
  static inline bool on_ui_thread = true;
  static inline std::wstring data_folder;
  // Filled in arrival order by the handler that SetUpTestSuite adds.
  static inline std::vector<Message> messages;
};

// Expects a string, an object and a string from the page. With the object in the middle, the check
// shows that both kinds share one order and that neither overtakes the other.
TEST_F(StandIn, TopDocumentMessagesArriveInOrderWithTheirDocumentsAddress) {
  const std::wstring url = pages() + L"messages.html";
  ASSERT_TRUE(host->navigate(url));
  ASSERT_TRUE(wait_messages(3));
  EXPECT_EQ(messages[0].string_hr, S_OK);
  EXPECT_EQ(messages[0].text, L"first");
  EXPECT_EQ(messages[0].source, url);
  // An object has no string form, so TryGetWebMessageAsString refuses it and its content is read
  // from the JSON instead.
  EXPECT_EQ(messages[1].string_hr, E_INVALIDARG);
  EXPECT_EQ(messages[1].json, L"{\"n\":2}");
  EXPECT_EQ(messages[2].text, L"third");
}

TEST_F(StandIn, DocumentScriptsRunFirstInOrderInTheTopAndSameSiteFrames) {
  // Each script appends its name to an array that ||= creates on first use, so the array shows
  // both that the scripts ran and in which order. They stay registered for the tests that follow.
  for (const wchar_t* script : {L"(self.__seen ||= []).push('one')", L"(self.__seen ||= []).push('two')"}) {
    bool added = false;
    host->view()->AddScriptToExecuteOnDocumentCreated(script, test::script_added([&](HRESULT hr, LPCWSTR) {
                                                        added = SUCCEEDED(hr);
                                                        return S_OK;
                                                      }).get());
    // Waiting here fixes the order of the two registrations and has both in place before the
    // navigation creates the document.
    ASSERT_TRUE(pump_until([&] { return added; }));
  }
  ASSERT_TRUE(host->navigate(pages() + L"order.html"));
  ASSERT_TRUE(wait_messages(3));
  // Gives late messages time to arrive; without it the from-frame check at the end could pass
  // merely because it looked too early.
  settle();
  // Keyed by the reporting document's own "where", since the frames' reports may come in a
  // different order from run to run.
  std::map<std::string, nlohmann::json> seen;
  for (const auto& m : messages) {
    // With false as the last argument, parse gives a discarded value instead of throwing on bad
    // text. is_object() is then false and the assertion prints the message.
    const auto j = nlohmann::json::parse(utf8(m.text), nullptr, false);
    ASSERT_TRUE(j.is_object()) << utf8(m.text);
    seen[j["where"]] = j;
  }
  const auto both = nlohmann::json::array({"one", "two"});
  EXPECT_EQ(seen["top"]["seen"], both);
  EXPECT_EQ(seen["same"]["seen"], both);
  EXPECT_TRUE(seen["same"]["webview"].get<bool>());
  // Frames' own chrome.webview messages never reach WebMessageReceived.
  for (const auto& m : messages) EXPECT_EQ(m.text.find(L"from-frame"), std::wstring::npos);
}

TEST_F(StandIn, EmulatedDocumentScriptsReachCrossSiteFramesThroughTheirOwnSessions) {
  // Continues the page of the test before when run in order; navigates
  // again so it also stands alone.
  bool added = false;
  // This script comes on top of those added earlier. Run after the test before, a frame's array is
  // one, two, x; run alone it is just x. That is why only the last element is compared below.
  host->view()->AddScriptToExecuteOnDocumentCreated(L"(self.__seen ||= []).push('x')",
                                                    test::script_added([&](HRESULT, LPCWSTR) {
                                                      added = true;
                                                      return S_OK;
                                                    }).get());
  ASSERT_TRUE(pump_until([&] { return added; }));
  ASSERT_TRUE(host->navigate(pages() + L"order.html"));
  nlohmann::json cross;
  // Scans the whole list on each try, because the cross-site frame's report has no fixed position
  // in it. is_object() is tested first, as value() throws on JSON that isn't an object.
  ASSERT_TRUE(pump_until([&] {
    for (const auto& m : messages) {
      const auto j = nlohmann::json::parse(utf8(m.text), nullptr, false);
      if (j.is_object() && j.value("where", "") == "cross") cross = j;
    }
    // A default-constructed json is null, so cross stays null until a report has matched.
    return !cross.is_null();
  }));
  ASSERT_TRUE(cross["seen"].is_array()) << cross.dump();
  EXPECT_EQ(cross["seen"].back(), "x");
  EXPECT_TRUE(cross["webview"].get<bool>());
}

TEST_F(StandIn, ExecuteScriptRunsInTheTopDocumentAndAnswersJson) {
  ASSERT_TRUE(host->navigate(pages() + L"messages.html"));
  EXPECT_EQ(run(L"document.title"), L"\"Messages\"");
  EXPECT_EQ(run(L"1 + 1"), L"2");
  // The comparison is of exact text, so it also pins the property order and the absence of spaces.
  EXPECT_EQ(run(L"({a: [1, 'x'], b: null})"), L"{\"a\":[1,\"x\"],\"b\":null}");
  // undefined has no JSON form and is answered as null.
  EXPECT_EQ(run(L"undefined"), L"null");
  // A script that throws still answers with success and null; if the call itself failed, run()
  // would give its <failed> marker.
  EXPECT_EQ(run(L"throw new Error('no')"), L"null");
}

TEST_F(StandIn, SourceFollowsNavigationAndFragmentChanges) {
  // Pairs the web view's address as seen inside the event with the event's new-document flag.
  std::vector<std::pair<std::wstring, BOOL>> changes;
  EventRegistrationToken t;
  host->view()->add_SourceChanged(test::source_handler([&](ICoreWebView2*, ICoreWebView2SourceChangedEventArgs* args) {
                                    BOOL fresh = FALSE;
                                    args->get_IsNewDocument(&fresh);
                                    // Reading the source within the callback proves that the
                                    // address has already changed when the event is raised.
                                    changes.emplace_back(host->source(), fresh);
                                    return S_OK;
                                  }).get(),
                                  &t);
  const std::wstring url = pages() + L"messages.html";
  ASSERT_TRUE(host->navigate(url));
  // Setting the hash moves within the same document and loads nothing, so the test waits for the
  // source to change rather than for a navigation.
  run(L"location.hash = 'part'");
  ASSERT_TRUE(pump_until([&] { return host->source() == url + L"#part"; }));
  host->view()->remove_SourceChanged(t);
  // Only the first and last changes are compared, so further events between them are tolerated.
  ASSERT_GE(changes.size(), 2u);
  EXPECT_EQ(changes.front(), std::make_pair(url, TRUE));
  EXPECT_EQ(changes.back(), std::make_pair(url + L"#part", FALSE));
}

TEST_F(StandIn, TheResourceFilterServesTheLocalOriginWithStatusHeadersAndBody) {
  // One handler plays the server for the whole exchange: it serves page.html, whose script fetches
  // two addresses. The first gets a made-up 404 with its own headers and body; the second gets no
  // response, goes on to the network and is expected to fail there. The page posts both outcomes
  // as messages.
  ComPtr<ICoreWebView2_22> view22;
  ASSERT_EQ(host->view()->QueryInterface(__uuidof(ICoreWebView2_22), reinterpret_cast<void**>(view22.put())), S_OK);
  // The wildcard stands for the rest of the address, so host.localhost with whatever path and
  // query matches.
  ASSERT_EQ(view22->AddWebResourceRequestedFilterWithRequestSourceKinds(
                L"https://host.*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL),
            S_OK);
  std::vector<std::wstring> uris;
  EventRegistrationToken t;
  host->view()->add_WebResourceRequested(
      test::resource_handler([&](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
        on_ui_thread &= GetCurrentThreadId() == host->thread();
        ComPtr<ICoreWebView2WebResourceRequest> request;
        args->get_Request(request.put());
        LPWSTR uri = nullptr;
        request->get_Uri(&uri);
        // Copied before the next line frees the string the getter allocated.
        const std::wstring u = uri;
        CoTaskMemFree(uri);
        uris.push_back(u);
        std::string body;
        int status = 200;
        std::wstring headers = L"Content-Type: text/html";
        if (u.find(L"/page.html") != std::wstring::npos) {
          body =
              "<!doctype html><script>fetch('/a%20b/data?q=1').then(async r => chrome.webview.postMessage("
              "r.status + '|' + r.headers.get('x-test') + '|' + await r.text()));"
              "fetch('/none').then(() => chrome.webview.postMessage('answered'),"
              " () => chrome.webview.postMessage('network'));</script>";
        } else if (u.find(L"/data") != std::wstring::npos) {
          status = 404;
          // Header lines are separated by a newline. The space inside the value of X-Test shows
          // that inner blanks survive: the page should report 404|a b|nope.
          headers = L"Content-Type: text/plain\nX-Test: a b\nAccess-Control-Allow-Origin: *";
          body = "nope";
        } else {
          return S_OK;  // no response: the request goes on to the network
        }
        // SHCreateMemStream copies the bytes, so body may go out of scope while the stream lives
        // on. adopt takes over the reference the call returns.
        auto stream = ComPtr<IStream>::adopt(
            SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()), static_cast<UINT>(body.size())));
        ComPtr<ICoreWebView2WebResourceResponse> response;
        host->environment()->CreateWebResourceResponse(stream.get(), status, L"OK", headers.c_str(), response.put());
        args->put_Response(response.get());
        return S_OK;
      }).get(),
      &t);
  // The fragment belongs to the document, not to the request: the handler should see the address
  // without #top, while the message's source keeps it.
  ASSERT_TRUE(host->navigate(L"https://host.localhost/page.html#top"));
  // One message from each fetch. The two run side by side and may finish in either order, hence
  // the searches below instead of fixed positions.
  ASSERT_TRUE(wait_messages(2));
  settle();
  host->view()->remove_WebResourceRequested(t);
  std::vector<std::wstring> texts;
  for (const auto& m : messages) texts.push_back(m.text);
  EXPECT_NE(std::find(texts.begin(), texts.end(), L"404|a b|nope"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), L"network"), texts.end());
  // The page and its two fetches make three; the browser may ask for more. The page comes first
  // because the fetches start from its script.
  ASSERT_GE(uris.size(), 3u);
  EXPECT_EQ(uris[0], L"https://host.localhost/page.html");
  EXPECT_NE(std::find(uris.begin(), uris.end(), L"https://host.localhost/a%20b/data?q=1"), uris.end());
  EXPECT_EQ(messages[0].source, L"https://host.localhost/page.html#top");
}

// The event is the whole reaction: the view is not closed by the script, and it is up to the
// handler to act. Here the handler just counts.
TEST_F(StandIn, EmulatedWindowCloseRaisesWindowCloseRequested) {
  ASSERT_TRUE(host->navigate(pages() + L"messages.html"));
  int closes = 0;
  EventRegistrationToken t;
  host->view()->add_WindowCloseRequested(test::close_handler([&](ICoreWebView2*, IUnknown*) {
                                           on_ui_thread &= GetCurrentThreadId() == host->thread();
                                           ++closes;
                                           return S_OK;
                                         }).get(),
                                         &t);
  run(L"window.close()");
  ASSERT_TRUE(pump_until([&] { return closes == 1; }));
  host->view()->remove_WindowCloseRequested(t);
}

// Bounds are in physical pixels, and the page sees them divided by the scale: at 1.5, 1200 by 750
// becomes 800 by 500 CSS pixels.
TEST_F(StandIn, BoundsAndScaleBecomeTheViewportAndDevicePixelRatio) {
  ASSERT_TRUE(host->navigate(pages() + L"messages.html"));
  ASSERT_EQ(host->controller()->put_Bounds({0, 0, 1200, 750}), S_OK);
  // join() turns the three numbers into one string, so the JSON answer carries quotes.
  EXPECT_EQ(run(L"[innerWidth, innerHeight, devicePixelRatio].join()"), L"\"1200,750,1\"");
  ComPtr<ICoreWebView2Controller3> c3;
  ASSERT_EQ(host->controller()->QueryInterface(__uuidof(ICoreWebView2Controller3), reinterpret_cast<void**>(c3.put())), S_OK);
  ASSERT_EQ(c3->put_RasterizationScale(1.5), S_OK);
  EXPECT_EQ(run(L"[innerWidth, innerHeight, devicePixelRatio].join()"), L"\"800,500,1.5\"");
  // The view is shared, and the click tests count on one pixel of the window being one pixel of
  // the page.
  c3->put_RasterizationScale(1.0);
}

TEST_F(StandIn, ThePreferredColorSchemeReachesTheMediaQuery) {
  ASSERT_TRUE(host->navigate(pages() + L"messages.html"));
  ComPtr<ICoreWebView2_13> view13;
  ASSERT_EQ(host->view()->QueryInterface(__uuidof(ICoreWebView2_13), reinterpret_cast<void**>(view13.put())), S_OK);
  ComPtr<ICoreWebView2Profile> profile;
  ASSERT_EQ(view13->get_Profile(profile.put()), S_OK);
  // Evaluated anew after each change in the same document, so the test also shows that no reload
  // is needed. Setting both schemes explicitly keeps the result independent of the system's own.
  const wchar_t* query = L"matchMedia('(prefers-color-scheme: dark)').matches";
  ASSERT_EQ(profile->put_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK), S_OK);
  EXPECT_EQ(run(query), L"true");
  ASSERT_EQ(profile->put_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME_LIGHT), S_OK);
  EXPECT_EQ(run(query), L"false");
}

TEST_F(StandIn, TheLanguageAndDataFolderReachTheBrowser) {
  ASSERT_TRUE(host->navigate(pages() + L"messages.html"));
  // The language was given in the options of SetUpTestSuite.
  EXPECT_EQ(run(L"navigator.language"), L"\"de-CH\"");
  EXPECT_TRUE(PathIsDirectoryW((data_folder + L"\\EBWebView").c_str()));
}

TEST_F(StandIn, EmulatedFocusEventsFollowTheChildWindowsKeyboardFocus) {
  // Records the events in order, + for got and - for lost. A doubled event would give ++ and fail
  // the exact comparison.
  std::string focus;
  EventRegistrationToken got, lost;
  host->controller()->add_GotFocus(test::focus_handler([&](ICoreWebView2Controller*, IUnknown*) {
                                     focus += '+';
                                     return S_OK;
                                   }).get(),
                                   &got);
  host->controller()->add_LostFocus(test::focus_handler([&](ICoreWebView2Controller*, IUnknown*) {
                                      focus += '-';
                                      return S_OK;
                                    }).get(),
                                    &lost);
  ShowWindow(host->window(), SW_SHOW);
  // Shown and brought to the foreground first, so that keyboard focus can move into its child.
  SetForegroundWindow(host->window());
  ASSERT_EQ(host->controller()->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC), S_OK);
  EXPECT_TRUE(pump_until([&] { return focus == "+"; })) << focus;
  // Giving the focus to the parent takes it from the child window, which should raise LostFocus.
  SetFocus(host->window());
  EXPECT_TRUE(pump_until([&] { return focus == "+-"; })) << focus;
  host->controller()->remove_GotFocus(got);
  host->controller()->remove_LostFocus(lost);
}

TEST_F(StandIn, EmulatedClicksOnTheChildWindowReachThePageAtTheSamePlace) {
  ASSERT_TRUE(host->navigate(pages() + L"clicks.html"));
  // Makes the child windows large enough to hold the point clicked below.
  ASSERT_EQ(host->controller()->put_Bounds({0, 0, 600, 400}), S_OK);
  HWND widget = FindWindowExW(host->window(), nullptr, L"Chrome_WidgetWin_0", nullptr);
  // Without the check for null, a missing outer window would turn this into a search among the
  // desktop's top-level windows, which is what FindWindowExW does with a null parent.
  HWND render = widget ? FindWindowExW(widget, nullptr, L"Chrome_RenderWidgetHostHWND", nullptr) : nullptr;
  ASSERT_NE(render, nullptr) << "the runtime's child windows";
  // MAKELPARAM packs x into the low word and y into the high word, relative to the child window.
  // At scale 1 the page should report the same 30,40.
  SendMessageW(render, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
  SendMessageW(render, WM_LBUTTONUP, 0, MAKELPARAM(30, 40));
  ASSERT_TRUE(wait_messages(1));
  EXPECT_EQ(messages[0].text, L"click 30,40");
}

TEST_F(StandIn, APopUpWithoutANewWindowHandlerHasNoBridge) {
  ASSERT_TRUE(host->navigate(pages() + L"popup_link.html"));
  ASSERT_EQ(host->controller()->put_Bounds({0, 0, 600, 400}), S_OK);
  HWND widget = FindWindowExW(host->window(), nullptr, L"Chrome_WidgetWin_0", nullptr);
  HWND render = widget ? FindWindowExW(widget, nullptr, L"Chrome_RenderWidgetHostHWND", nullptr) : nullptr;
  ASSERT_NE(render, nullptr);
  // Remembers the log's length before the click, so that a NewWindow entry from earlier can't
  // satisfy the wait.
  const size_t before = host->log_lines().size();
  SendMessageW(render, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50));
  SendMessageW(render, WM_LBUTTONUP, 0, MAKELPARAM(50, 50));
  // Hides the fixture's flag of the same name; here it is the log entry of the new window.
  nlohmann::json opened;
  ASSERT_TRUE(pump_until([&] {
    const auto lines = host->log_lines();
    for (size_t i = before; i < lines.size(); ++i)
      if (lines[i].value("event", "") == "NewWindow") opened = lines[i];
    return !opened.is_null();
  }));
  EXPECT_NE(opened.value("url", "").find("messages.html"), std::string::npos) << opened.dump();
  // The pop-up's page posts three messages as it loads; with no bridge in it
  // they go nowhere, while the opener's own page still answers.
  EXPECT_EQ(run(L"location.pathname"), L"\"/popup_link.html\"");
  // A message that must not come can only be ruled out after giving it time to come.
  settle();
  // gtest evaluates the streamed text only when the check fails, so front() isn't called on an
  // empty list.
  EXPECT_TRUE(messages.empty()) << utf8(messages.front().text);
}

// What the runtime tells of its renderer: ended by a crash or killed from
// outside, the web view stays and shows the page again after Reload.
TEST_F(StandIn, AnEndedRendererRaisesProcessFailedWithItsReasonAndReloadBringsThePageBack) {
  // Each signal with the reason the runtime should report for it: a segmentation fault counts as a
  // crash, a kill from outside as a termination.
  const struct {
    const char* signal;
    COREWEBVIEW2_PROCESS_FAILED_REASON reason;
  } cases[] = {{"SEGV", COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED}, {"KILL", COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    // Loads the page anew for each signal, so that a live renderer is there to be ended.
    ASSERT_TRUE(host->navigate(pages() + L"messages.html"));
    std::vector<std::pair<COREWEBVIEW2_PROCESS_FAILED_KIND, COREWEBVIEW2_PROCESS_FAILED_REASON>> failures;
    EventRegistrationToken t;
    host->view()->add_ProcessFailed(
        test::process_failed_handler([&](ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) {
          on_ui_thread &= GetCurrentThreadId() == host->thread() && sender == host->view();
          COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
          args->get_ProcessFailedKind(&kind);
          ComPtr<ICoreWebView2ProcessFailedEventArgs2> args2;
          // If the newer interface can't be had, this stays at the enum's zero value, which is
          // neither of the expected reasons, and the comparison fails.
          COREWEBVIEW2_PROCESS_FAILED_REASON reason{};
          if (SUCCEEDED(args->QueryInterface(__uuidof(ICoreWebView2ProcessFailedEventArgs2),
                                             reinterpret_cast<void**>(args2.put()))))
            args2->get_Reason(&reason);
          failures.emplace_back(kind, reason);
          return S_OK;
        }).get(),
        &t);
    // Taken after the navigation, so the list holds the renderers of now. They are found by
    // walking up the parents to this suite's browser, which leaves other browsers alone.
    const auto renderers = test::renderer_processes(browser());
    ASSERT_FALSE(renderers.empty()) << "no renderer of the suite's browser";
    // The process ids don't tell which renderer holds the page, so all of them get the signal. The
    // view should still raise just one event.
    for (long pid : renderers) test::linux_kill(pid, c.signal);
    ASSERT_TRUE(pump_until([&] { return !failures.empty(); }));
    // Lets a second event arrive, so that the count below can catch it.
    settle();
    host->view()->remove_ProcessFailed(t);
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].first, COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
    EXPECT_EQ(failures[0].second, c.reason);

    bool loaded = false;
    host->view()->add_NavigationCompleted(test::completed_handler([&](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
                                            BOOL ok = FALSE;
                                            args->get_IsSuccess(&ok);
                                            // An unsuccessful completion leaves loaded false, and
                                            // the wait goes on.
                                            loaded = ok;
                                            return S_OK;
                                          }).get(),
                                          &t);
    ASSERT_EQ(host->view()->Reload(), S_OK);
    ASSERT_TRUE(pump_until([&] { return loaded; }));
    host->view()->remove_NavigationCompleted(t);
    // The script's answer shows that a working renderer stands behind the reloaded page.
    EXPECT_EQ(run(L"document.title"), L"\"Messages\"");
  }
}

// A refused port, then Reload on Chromium's error page: each completes
// unsuccessfully with the runtime's status, at the address that failed, and
// never also as a success.
TEST_F(StandIn, AFailedNavigationCompletesUnsuccessfullyWithItsWebErrorStatus) {
  // Winsock has to be started before the first socket call in the process.
  WSADATA winsock;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &winsock), 0);
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof address;
  // The zeroed port asks the system to pick a free one, and getsockname then reads which it was.
  // It is stored in network byte order, hence ntohs below.
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
  closesocket(s);  // nothing listens there now: the port refuses
  WSACleanup();
  const std::wstring refused = L"http://127.0.0.1:" + std::to_wstring(ntohs(address.sin_port)) + L"/";

  std::vector<std::pair<BOOL, COREWEBVIEW2_WEB_ERROR_STATUS>> completions;
  EventRegistrationToken t;
  // Records success and status of each completion, in order, for the comparison of the whole list
  // at the end.
  host->view()->add_NavigationCompleted(test::completed_handler([&](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
                                          BOOL ok = FALSE;
                                          COREWEBVIEW2_WEB_ERROR_STATUS status{};
                                          args->get_IsSuccess(&ok);
                                          args->get_WebErrorStatus(&status);
                                          completions.emplace_back(ok, status);
                                          return S_OK;
                                        }).get(),
                                        &t);
  const std::pair<BOOL, COREWEBVIEW2_WEB_ERROR_STATUS> failed{FALSE, COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT};
  // Calls Navigate directly, since the outcome is read from the recorded completions.
  ASSERT_EQ(host->view()->Navigate(refused.c_str()), S_OK);
  ASSERT_TRUE(pump_until([&] { return !completions.empty(); }));
  // The source must be the address that failed, not one of the browser's error page.
  EXPECT_EQ(host->source(), refused);
  ASSERT_EQ(host->view()->Reload(), S_OK);
  ASSERT_TRUE(pump_until([&] { return completions.size() >= 2; }));
  ASSERT_TRUE(host->navigate(pages() + L"messages.html"));
  // Gives a surplus completion time to land in the list before the handler is removed.
  settle();
  host->view()->remove_NavigationCompleted(t);
  // Compares the whole list, so an extra success for an error page would fail the test, as would a
  // missing or doubled failure.
  EXPECT_EQ(completions, (std::vector<std::pair<BOOL, COREWEBVIEW2_WEB_ERROR_STATUS>>{
                             failed, failed, {TRUE, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN}}));
}

// Until the page draws, the runtime's windows show the controller's
// default background, not black.
TEST_F(StandIn, TheChildWindowsDrawTheDefaultBackgroundColour) {
  ShowWindow(host->window(), SW_SHOW);
  ASSERT_EQ(host->controller()->put_Bounds({0, 0, 600, 400}), S_OK);
  ComPtr<ICoreWebView2Controller2> c2;
  ASSERT_EQ(host->controller()->QueryInterface(__uuidof(ICoreWebView2Controller2), reinterpret_cast<void**>(c2.put())), S_OK);
  HWND widget = FindWindowExW(host->window(), nullptr, L"Chrome_WidgetWin_0", nullptr);
  HWND render = widget ? FindWindowExW(widget, nullptr, L"Chrome_RenderWidgetHostHWND", nullptr) : nullptr;
  ASSERT_NE(render, nullptr);
  // Two different colours, so that a leftover of the first can't pass for the second. The members
  // are alpha, red, green, blue; the unequal channels would reveal a swap of red and blue.
  for (const COREWEBVIEW2_COLOR colour : {COREWEBVIEW2_COLOR{255, 0x20, 0x40, 0x60}, COREWEBVIEW2_COLOR{255, 0xf4, 0xf6, 0xfb}}) {
    ASSERT_EQ(c2->put_DefaultBackgroundColor(colour), S_OK);
    // RDW_UPDATENOW paints before the call returns, so that GetPixel reads the new colour;
    // RDW_ALLCHILDREN is needed to reach the render window, a child of a child.
    RedrawWindow(host->window(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    HDC dc = GetDC(render);
    // The middle of the 600 by 400 bounds.
    const COLORREF pixel = GetPixel(dc, 300, 200);
    ReleaseDC(render, dc);
    EXPECT_EQ(pixel, RGB(colour.R, colour.G, colour.B));
  }
  // Puts back white and hides the window again for the tests that follow.
  c2->put_DefaultBackgroundColor({255, 255, 255, 255});
  ShowWindow(host->window(), SW_HIDE);
}

// A browser of its own: when it ends, its web view hears of it, and a new
// environment on the same profile starts a browser again.
TEST(StandInBrowser, AnEndedBrowserRaisesProcessFailedAndANewEnvironmentStartsAgain) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // The suffix sets this profile apart from the shared suite's, whose browser must survive the
  // kill below.
  const std::string name = "qovra-standin-gone-" + std::to_string(GetCurrentProcessId());
  const std::wstring folder = std::wstring(temp) + wide(name);
  // Declared outside the block so that it outlives the first host, whose handler writes to it.
  std::vector<COREWEBVIEW2_PROCESS_FAILED_KIND> failures;
  {
    Host first;
    ASSERT_TRUE(first.open_view(test::options(L"en", L"").get(), folder.c_str()));
    ASSERT_TRUE(first.navigate(pages() + L"messages.html"));
    EventRegistrationToken t;
    first.view()->add_ProcessFailed(test::process_failed_handler([&](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                                      COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
                                      args->get_ProcessFailedKind(&kind);
                                      failures.push_back(kind);
                                      return S_OK;
                                    }).get(),
                                    &t);
    // The closing slash ends the process id: without it, the marker for process 31 would also
    // match the profile of process 312.
    const long browser = test::browser_process(name + "/");
    ASSERT_NE(browser, 0) << "no browser of this profile";
    ASSERT_TRUE(test::linux_kill(browser));
    ASSERT_TRUE(pump_until([&] { return !failures.empty(); }));
    settle();
    // Closed, and the host destroyed at the end of the block, before a second environment opens
    // the same folder.
    first.controller()->Close();
  }
  // The browser's renderers go down with it, but the handler should hear only of the browser, and
  // once.
  EXPECT_EQ(failures, std::vector<COREWEBVIEW2_PROCESS_FAILED_KIND>{COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED});
  Host again;
  ASSERT_TRUE(again.open_view(test::options(L"en", L"").get(), folder.c_str()));
  EXPECT_TRUE(again.navigate(pages() + L"messages.html"));
  again.controller()->Close();
}

}  // namespace
}  // namespace qovra::wv2
