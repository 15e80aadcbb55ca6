// The recording stub against a small host that uses the SDK interfaces the
// way the documentation says: completions and events arrive later, on the
// creating thread, from its message loop; commands reach the host's
// handlers; the filter glob follows the runtime's rules.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <functional>
#include <thread>

#include "glob.hpp"
#include "host.hpp"
#include "stub_client.hpp"
#include "text.hpp"

namespace qovra::wv2 {
namespace {

using test::Host;
using test::pump_until;
using test::settle;

// Covers four asynchronous calls: environment, controller, adding a script and running one. Each
// is checked twice: nothing has happened right after the call returns, and the result is there
// once the loop has run.
TEST(StubLoader, CompletionsRunLaterOnTheCreatingThreadThroughItsLoop) {
  Host host;
  ASSERT_TRUE(host.loaded());
  const DWORD main_thread = GetCurrentThreadId();
  DWORD seen_thread = 0;
  bool done = false;
  ComPtr<ICoreWebView2Environment> environment;
  auto options = test::options(L"de-CH", L"--flag-a --flag-b");
  const HRESULT hr = host.create(nullptr, L"C:\\data\\folder", options.get(),
                                 test::environment_done([&](HRESULT result, ICoreWebView2Environment* env) {
                                   seen_thread = GetCurrentThreadId();
                                   // Set only on success, so a failed creation shows up as
                                   // pump_until running out of time, and the test stops before it
                                   // uses a null environment.
                                   done = SUCCEEDED(result);
                                   // The raw pointer is only lent for the callback; the ComPtr
                                   // keeps the environment for the controller call below.
                                   environment = env;
                                   return S_OK;
                                 }).get());
  ASSERT_EQ(hr, S_OK);
  // No message has been pumped yet, so a true value here could only come from a direct call.
  EXPECT_FALSE(done) << "the completion ran inside the creating call";
  ASSERT_TRUE(pump_until([&] { return done; }));
  EXPECT_EQ(seen_thread, main_thread);

  // The same for the controller, scripts and script execution.
  bool controller_done = false;
  ComPtr<ICoreWebView2Controller> controller;
  ASSERT_EQ(environment->CreateCoreWebView2Controller(
                host.window(), test::controller_done([&](HRESULT result, ICoreWebView2Controller* c) {
                                 seen_thread = GetCurrentThreadId();
                                 controller_done = SUCCEEDED(result);
                                 controller = c;
                                 return S_OK;
                               }).get()),
            S_OK);
  // Same check as for the environment: creating the controller must not complete before the loop
  // runs.
  EXPECT_FALSE(controller_done);
  ASSERT_TRUE(pump_until([&] { return controller_done; }));
  EXPECT_EQ(seen_thread, main_thread);
  ComPtr<ICoreWebView2> view;
  ASSERT_EQ(controller->get_CoreWebView2(view.put()), S_OK);

  // Filled in the order the completions run, so it shows both the ids and their order.
  std::vector<std::wstring> ids;
  for (const wchar_t* script : {L"first()", L"second()"})
    ASSERT_EQ(view->AddScriptToExecuteOnDocumentCreated(
                  script, test::script_added([&](HRESULT, LPCWSTR id) {
                            EXPECT_EQ(GetCurrentThreadId(), main_thread);
                            ids.push_back(id);
                            return S_OK;
                          }).get()),
              S_OK);
  // Both scripts were accepted, yet neither completion has run.
  EXPECT_TRUE(ids.empty());
  std::wstring result;
  ASSERT_EQ(view->ExecuteScript(L"1+1", test::script_run([&](HRESULT, LPCWSTR json) {
                                  EXPECT_EQ(GetCurrentThreadId(), main_thread);
                                  result = json;
                                  return S_OK;
                                }).get()),
            S_OK);
  EXPECT_TRUE(result.empty());
  // One pump covers three completions: two script ids and one script result.
  ASSERT_TRUE(pump_until([&] { return ids.size() == 2 && !result.empty(); }));
  // Ids count from 1 in the order the scripts were added.
  EXPECT_EQ(ids, (std::vector<std::wstring>{L"1", L"2"}));
  // Nothing evaluates 1+1 here; the stub answers null for every script, so a 2 is not to be
  // expected.
  EXPECT_EQ(result, L"null");

  // What the host passed is in the log, in order.
  const auto log = host.log_lines();
  ASSERT_FALSE(log.empty());
  // The create call has to be the very first line, so this host's log must not begin with lines
  // from an earlier test.
  const auto& create = log.front();
  EXPECT_EQ(create["call"], "CreateCoreWebView2EnvironmentWithOptions");
  EXPECT_EQ(create["userDataFolder"], "C:\\data\\folder");
  EXPECT_EQ(create["options"]["language"], "de-CH");
  EXPECT_EQ(create["options"]["additionalBrowserArguments"], "--flag-a --flag-b");
  // A null folder is logged as JSON null, which keeps it apart from an empty string.
  EXPECT_TRUE(create["browserExecutableFolder"].is_null());
  std::vector<std::string> scripts;
  // Lines without a "call" key get the empty default and are passed over.
  for (const auto& line : log)
    if (line.value("call", "") == "AddScriptToExecuteOnDocumentCreated") scripts.push_back(line["script"]);
  EXPECT_EQ(scripts, (std::vector<std::string>{"first()", "second()"}));
  controller->Close();
}

TEST(StubLoader, AnEnvironmentMadeOnAWorkerThreadCompletesOnThatThread) {
  Host host;
  DWORD creator = 0, seen = 0;
  std::thread worker([&] {
    // Gives the worker a single-threaded apartment. Creation refuses a thread without COM, as the
    // next test shows.
    OleInitialize(nullptr);
    creator = GetCurrentThreadId();
    bool done = false;
    // If the call fails there is no completion to wait for, so the worker skips its loop and ends.
    if (SUCCEEDED(host.create(nullptr, nullptr, nullptr,
                              test::environment_done([&](HRESULT, ICoreWebView2Environment*) {
                                seen = GetCurrentThreadId();
                                done = true;
                                return S_OK;
                              }).get())))
      pump_until([&] { return done; });
    // Comes after the pump, because the completion still needs the apartment.
    OleUninitialize();
  });
  // The main thread pumps too: a stub that posted to the wrong thread would
  // be caught here rather than hang.
  pump_until([&] { return seen != 0; });
  // From here on the worker is finished, and its locals, which the handler refers to, are no
  // longer in use.
  worker.join();
  // A real thread id is not 0. This keeps the next check from passing with both values still at
  // their start.
  EXPECT_NE(creator, 0u);
  EXPECT_EQ(seen, creator);
}

TEST(StubLoader, CreationRefusesWithoutCOMAndInAMultiThreadedApartment) {
  Host host;
  // Both start as S_OK, so a call that did not run cannot pass for a refusal.
  HRESULT without_com = S_OK, in_mta = S_OK;
  // COM is set up per thread, so each case gets a new one. They run one after the other on
  // purpose: while a multithreaded apartment exists, a thread without COM counts as a member of
  // it, and the first case would no longer be one without COM.
  std::thread([&] {
    without_com = host.create(nullptr, nullptr, nullptr, test::environment_done([](auto, auto) { return S_OK; }).get());
  }).join();
  std::thread([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    in_mta = host.create(nullptr, nullptr, nullptr, test::environment_done([](auto, auto) { return S_OK; }).get());
    CoUninitialize();
  }).join();
  EXPECT_EQ(without_com, CO_E_NOTINITIALIZED);
  EXPECT_EQ(in_mta, RPC_E_CHANGED_MODE);
}

TEST(StubLoader, NoRuntimeFailsSynchronouslyAndNeverCallsTheHandler) {
  Host host;
  // The variable belongs to the whole process, so it is set just around the one call and removed
  // before the checks, or later tests would see it too.
  SetEnvironmentVariableW(L"QOVRA_WV2_STUB_NO_RUNTIME", L"1");
  bool called = false;
  const HRESULT hr = host.create(nullptr, nullptr, nullptr, test::environment_done([&](auto, auto) {
                                   called = true;
                                   return S_OK;
                                 }).get());
  SetEnvironmentVariableW(L"QOVRA_WV2_STUB_NO_RUNTIME", nullptr);
  EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // A handler wrongly queued by the failed call would run here, which gives the check below its
  // meaning.
  settle();
  EXPECT_FALSE(called);
}

TEST(StubLoader, ARefusedEnvironmentComesThroughTheCompletion) {
  Host host;
  // The value is an HRESULT in hex. ERROR_INVALID_STATE is 5023, or 139F in hex, and
  // HRESULT_FROM_WIN32 puts 8007 in front, which gives the value expected at the end.
  SetEnvironmentVariableW(L"QOVRA_WV2_STUB_ENVIRONMENT_FAILS", L"8007139F");
  // Starts as success, so only the completion can bring in the failure code.
  HRESULT completed = S_OK;
  bool called = false;
  const HRESULT hr = host.create(nullptr, nullptr, nullptr, test::environment_done([&](HRESULT result, auto) {
                                                              called = true;
                                                              completed = result;
                                                              return S_OK;
                                                            }).get());
  // Removed before the loop runs, so the outcome has to be settled during the create call and not
  // when the completion is delivered.
  SetEnvironmentVariableW(L"QOVRA_WV2_STUB_ENVIRONMENT_FAILS", nullptr);
  // The call itself succeeds; the failure is reported only to the handler.
  EXPECT_EQ(hr, S_OK);
  EXPECT_FALSE(called) << "never inside the call";
  settle();
  EXPECT_TRUE(called);
  EXPECT_EQ(completed, HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
}

// One web view with every handler the commands raise, registered as the
// Windows layer registers them.
class StubCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion in SetUp makes googletest skip the test body, so the tests can use the
    // view without checking it again.
    ASSERT_TRUE(host.loaded());
    ASSERT_TRUE(host.open_view());
    auto* view = host.view();
    // One token is reused for each registration and overwritten each time, since these handlers
    // are not removed one by one.
    EventRegistrationToken t;
    view->add_WebMessageReceived(test::message_handler([this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                                   // Combined with &=, so a single event on a wrong thread leaves
                                   // the flag false for the rest of the test.
                                   on_ui_thread &= GetCurrentThreadId() == host.thread();
                                   LPWSTR text = nullptr, source = nullptr, json = nullptr;
                                   Message m;
                                   // For a message posted as JSON this fails and text stays null.
                                   // The result is stored so that a test can tell the two kinds
                                   // apart.
                                   m.string_hr = args->TryGetWebMessageAsString(&text);
                                   // A std::wstring must not be built from a null pointer, hence
                                   // this test and the two like it below.
                                   if (text) m.text = text;
                                   args->get_Source(&source);
                                   m.source = source ? source : L"";
                                   args->get_WebMessageAsJson(&json);
                                   m.json = json ? json : L"";
                                   // The getters hand over strings the caller must free. They have
                                   // been copied into m by now, and CoTaskMemFree accepts null.
                                   CoTaskMemFree(text);
                                   CoTaskMemFree(source);
                                   CoTaskMemFree(json);
                                   messages.push_back(m);
                                   return S_OK;
                                 }).get(),
                                 &t);
    view->add_WindowCloseRequested(test::close_handler([this](ICoreWebView2*, IUnknown*) {
                                     on_ui_thread &= GetCurrentThreadId() == host.thread();
                                     ++closes;
                                     return S_OK;
                                   }).get(),
                                   &t);
    host.controller()->add_GotFocus(test::focus_handler([this](ICoreWebView2Controller*, IUnknown*) {
                                      // Gained and lost focus go into one string as + and -, so
                                      // their order is checked along with their number.
                                      focus.push_back('+');
                                      return S_OK;
                                    }).get(),
                                    &t);
    host.controller()->add_LostFocus(test::focus_handler([this](ICoreWebView2Controller*, IUnknown*) {
                                       focus.push_back('-');
                                       return S_OK;
                                     }).get(),
                                     &t);
  }

  // Sends from another thread, as a test program in another process would,
  // while this thread keeps its loop running.
  void send(const std::string& command) {
    bool sent = false, taken = false;
    // The window's thread has to process messages for a WM_COPYDATA from another thread to get
    // through. Sending while the loop below runs allows that; blocking in join() first would leave
    // the sender waiting for its timeout.
    std::thread sender([&] {
      // Limited to this process, so the window of another runtime on the same desktop is not
      // picked.
      HWND w = client::find_runtime_window(std::chrono::seconds(5), GetCurrentProcessId());
      taken = w && client::send_command(w, command);
      sent = true;
    });
    pump_until([&] { return sent; });
    sender.join();
    // This proves only that the window took the command. The effect is queued and may come later,
    // so callers still pump before they check it. A failure here leaves send(), not the test that
    // called it.
    ASSERT_TRUE(taken) << command;
  }

  struct Message {
    // The result of TryGetWebMessageAsString: S_OK for a text message, E_INVALIDARG for a JSON
    // one.
    HRESULT string_hr;
    std::wstring text, source, json;
  };
  Host host;
  std::vector<Message> messages;
  int closes = 0;
  std::string focus;
  bool on_ui_thread = true;
};

TEST_F(StubCommands, MessagesArriveInOrderFromTheCurrentSource) {
  // The commands below name no source, so the messages carry the address of this navigation.
  host.navigate(L"https://app.example/start");
  // The first through the helper program, from another process, waiting for
  // the line its effect writes.
  DWORD helper_exit = 99;
  {
    // The helper inherits this environment and uses the id to find this process's window rather
    // than the first one.
    SetEnvironmentVariableW(L"QOVRA_WV2_PID", std::to_wstring(GetCurrentProcessId()).c_str());
    // After the usual argument parsing the helper sees {"cmd":"message","text":"one"} as the
    // command and WebMessageReceived as the text to wait for. CreateProcessW may write to the
    // command line, so it is kept in a modifiable string.
    std::wstring line = L"qovra_wv2_stub_send.exe \"{\\\"cmd\\\":\\\"message\\\",\\\"text\\\":\\\"one\\\"}\" WebMessageReceived";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // Checks the process without blocking between messages. A plain wait would stop this thread's
    // loop, and the helper's command could not be delivered.
    pump_until([&] { return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; });
    GetExitCodeProcess(pi.hProcess, &helper_exit);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  // Zero means the helper found the window, had its command taken and saw the log line. It returns
  // 1 or 2 otherwise, and 99 stays if no exit code was read.
  EXPECT_EQ(helper_exit, 0u);
  send(R"({"cmd":"message","text":"two \"quoted\""})");
  send(R"({"cmd":"message-json","json":{"a":1}})");
  // One message from the helper and two from send(); waiting for all three lets the checks below
  // index freely.
  ASSERT_TRUE(pump_until([&] { return messages.size() == 3; }));
  EXPECT_EQ(messages[0].string_hr, S_OK);
  EXPECT_EQ(messages[0].text, L"one");
  EXPECT_EQ(messages[0].source, L"https://app.example/start");
  EXPECT_EQ(messages[1].text, L"two \"quoted\"");
  // The JSON form keeps the outer quotes and escapes the inner ones, while text above holds the
  // bare string.
  EXPECT_EQ(messages[1].json, L"\"two \\\"quoted\\\"\"");
  EXPECT_EQ(messages[2].string_hr, E_INVALIDARG);
  // The object is written back in compact form, without spaces.
  EXPECT_EQ(messages[2].json, L"{\"a\":1}");
  EXPECT_TRUE(on_ui_thread);
}

TEST_F(StubCommands, CloseFocusAndNavigationReachTheHost) {
  send(R"({"cmd":"focus"})");
  send(R"({"cmd":"blur"})");
  send(R"({"cmd":"close"})");
  send(R"({"cmd":"navigate","uri":"https://elsewhere.example/"})");
  // The four effects are awaited together: the close count, focus before blur, and the source set
  // by the page's own navigation.
  ASSERT_TRUE(pump_until([&] { return closes == 1 && focus == "+-" && host.source() == L"https://elsewhere.example/"; }));
  EXPECT_TRUE(on_ui_thread);
  // After Close nothing more is raised.
  host.controller()->Close();
  // send() still asserts that the command is taken, so the runtime's window has to outlive the
  // closed controller.
  send(R"({"cmd":"close"})");
  // Lets the queued command run; without this the count would be unchanged simply because nothing
  // had happened yet.
  settle();
  EXPECT_EQ(closes, 1);
}

TEST_F(StubCommands, ResourceRequestsGoThroughTheFiltersAndTheResponseIsLogged) {
  auto* view = host.view();
  // The filter call that takes request source kinds is on this later interface, so it has to be
  // queried for.
  ComPtr<ICoreWebView2_22> view22;
  ASSERT_EQ(view->QueryInterface(__uuidof(ICoreWebView2_22), reinterpret_cast<void**>(view22.put())), S_OK);
  ASSERT_EQ(view22->AddWebResourceRequestedFilterWithRequestSourceKinds(
                L"https://host.*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
                COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL),
            S_OK);
  // Takes one entry for method and address, and another for the Accept header if there is one.
  std::vector<std::wstring> seen;
  std::wstring body_seen;
  EventRegistrationToken t;
  view->add_WebResourceRequested(
      test::resource_handler([&](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
        ComPtr<ICoreWebView2WebResourceRequest> request;
        args->get_Request(request.put());
        LPWSTR uri = nullptr, method = nullptr;
        request->get_Uri(&uri);
        request->get_Method(&method);
        seen.push_back(std::wstring(method) + L" " + uri);
        ComPtr<IStream> content;
        // A request without a body may give no stream, so both the result and the pointer are
        // checked. The 64 bytes are ample for the 7 of "payload".
        if (SUCCEEDED(request->get_Content(content.put())) && content) {
          char b[64];
          ULONG n = 0;
          content->Read(b, sizeof b, &n);
          body_seen = wide(std::string(b, n));
        }
        ComPtr<ICoreWebView2HttpRequestHeaders> headers;
        request->get_Headers(headers.put());
        LPWSTR accept = nullptr;
        // Asked for in lower case although the command says "Accept", because header names ignore
        // case. The second request has no such header and adds nothing to seen.
        if (SUCCEEDED(headers->GetHeader(L"accept", &accept))) seen.push_back(accept);
        CoTaskMemFree(accept);
        // The address ending in /none is left unanswered, to show how a matched request without a
        // response is logged.
        if (std::wstring(uri).find(L"/none") == std::wstring::npos) {
          const std::string text = "<p>gone</p>";
          // SHCreateMemStream copies the bytes and returns a stream whose reference is already the
          // caller's, so adopt() takes it over and text may go out of scope.
          auto stream = ComPtr<IStream>::adopt(SHCreateMemStream(reinterpret_cast<const BYTE*>(text.data()), text.size()));
          ComPtr<ICoreWebView2WebResourceResponse> response;
          // The status and the phrase deliberately do not belong together: the log must show what
          // the host passed, not a standard phrase for 404.
          host.environment()->CreateWebResourceResponse(stream.get(), 404, L"OK",
                                                        L"Content-Type: text/html\nX-Extra: a b", response.put());
          args->put_Response(response.get());
        }
        CoTaskMemFree(uri);
        CoTaskMemFree(method);
        return S_OK;
      }).get(),
      &t);
  // Taken before the commands, so that only lines written from here on count towards the wait
  // below.
  const size_t before = host.log_lines().size();
  send(R"({"cmd":"request","uri":"https://host.localhost/a%20b/?q=1#frag","method":"POST","headers":[["Accept","text/html"]],"body":"payload"})");
  send(R"({"cmd":"request","uri":"https://host.localhost/none"})");
  // Outside the filter: the handler must not see it, yet a log line is still expected, with
  // matched false.
  send(R"({"cmd":"request","uri":"https://other.example/"})");
  ASSERT_TRUE(pump_until([&] { return host.log_lines().size() >= before + 3; }));
  std::vector<nlohmann::json> responses;
  for (const auto& line : host.log_lines())
    if (line.value("event", "") == "WebResourceResponse") responses.push_back(line);
  // Stops the test before the indexing below if a response line is missing.
  ASSERT_EQ(responses.size(), 3u);
  // The first request gives two entries, the second one, and the filtered one none. The escaped
  // space, query and fragment reach the host unchanged.
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"POST https://host.localhost/a%20b/?q=1#frag", L"text/html",
                                             L"GET https://host.localhost/none"}));
  EXPECT_EQ(body_seen, L"payload");
  EXPECT_EQ(responses[0]["response"]["status"], 404);
  EXPECT_EQ(responses[0]["response"]["reason"], "OK");
  EXPECT_EQ(responses[0]["response"]["body"], "<p>gone</p>");
  // The newline-separated header text is logged as name and value pairs in the order given.
  EXPECT_EQ(responses[0]["response"]["headers"],
            nlohmann::json::parse(R"([["Content-Type","text/html"],["X-Extra","a b"]])"));
  EXPECT_TRUE(responses[1]["matched"].get<bool>());
  // Matched but null: the handler ran and set no response.
  EXPECT_TRUE(responses[1]["response"].is_null());
  EXPECT_FALSE(responses[2]["matched"].get<bool>());
}

TEST(FilterGlob, FollowsTheRuntimesPatternRules) {
  struct Case {
    const wchar_t* pattern;
    const wchar_t* uri;
    bool match;
  };
  const Case cases[] = {
      {L"https://host.*", L"https://host.localhost/index.html", true},
      {L"https://host.*", L"https://host.example/", true},
      {L"https://host.*", L"http://host.localhost/", false},
      {L"https://host.*", L"https://hostx.localhost/", false},
      {L"*", L"about:blank", true},
      {L"*", L"", true},
      {L"https://a/?", L"https://a/b", true},
      {L"https://a/?", L"https://a/", false},
      {L"https://a/?", L"https://a/bc", false},
      {L"*.png", L"https://a/b.png", true},
      {L"*.png", L"https://a/b.png?x", false},
      {L"*a*b*c", L"xxaxxbxxbxc", true},
      {L"*a*b*c", L"xxaxxbxxbx", false},
      {L"https://a/\\*", L"https://a/*", true},
      {L"https://a/\\*", L"https://a/x", false},
      {L"https://a/\\?", L"https://a/x", false},
      {L"https://a/\\\\", L"https://a/\\", true},
      // The fragment never takes part in the match.
      {L"https://a/page", L"https://a/page#top", true},
      {L"*#top", L"https://a/page#top", false},
      {L"https://a/page\\#*", L"https://a/page#top", false},
  };
  // EXPECT lets the loop go on after a mismatch, and the printed pair tells which case failed.
  for (const auto& c : cases)
    EXPECT_EQ(filter_matches(c.pattern, c.uri), c.match) << utf8(c.pattern) << " ~ " << utf8(c.uri);
}

}  // namespace
}  // namespace qovra::wv2
