// When the network's return makes the Windows recovery try the problem
// page's address at once, driven through the runtime's events as the web
// view hands them over.

#include "host/win32/page_recovery.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/win32/ui_dispatcher.hpp"

namespace qovra::win32 {
namespace {

// Drives the page recovery with made-up navigation and process events and counts the loads it
// starts when the network returns. A small wrapper numbers the navigations, feeds their start and
// completion to the recovery and records each address it asks to load. Every table row gets a
// fresh wrapper, is brought into its state by its own event sequence, and then sees one more
// network return. Only loads started by that last call are judged.
constexpr char kAddress[] = "https://chat.qovra.ai/";

class Recovery {
 public:
  // Of the four callbacks only the second is recorded. The fourth runs its continuation on the
  // spot, so no step is left waiting when a call returns. The second holds this wrapper's address,
  // so a wrapper must not be copied or moved.
  Recovery(HWND window, UiDispatcher& ui)
      : recovery_(window, kAddress,
                  {[] {}, [this](const std::string& uri) { loads.push_back(uri); }, [](const std::string&) {},
                   [](std::function<void()> then) { then(); }},
                  ui) {}

  // The id goes up before the start event and is reused for the completion, so the two belong to
  // one navigation and no id comes twice.
  void page_loads() {
    recovery_.navigation_starting(++id_, kAddress);
    recovery_.navigation_completed(id_, true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, kAddress);
  }
  void load_fails() {
    recovery_.navigation_starting(++id_, kAddress);
    recovery_.navigation_completed(id_, false, COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT, kAddress);
  }
  // The document of ours the recovery asked for comes up.
  void problem_page_shows() {
    recovery_.navigation_starting(++id_, "about:blank");
    recovery_.navigation_completed(id_, true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, "about:blank");
  }
  void page_process_ends() {
    recovery_.process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
                             COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
  }
  // A load of the address starts: the recovery's own try, or the page's
  // button.
  void address_starts() { recovery_.navigation_starting(++id_, kAddress); }
  void network_back() { recovery_.network_back(); }

  // Declared before the recovery, so it is built first and destroyed last, and the recording
  // callback has a live vector throughout the recovery's life.
  std::vector<std::string> loads;

 private:
  UINT64 id_ = 0;
  PageRecovery recovery_;
};

TEST(PageRecoveryNetwork, OnlyAProblemPageThatRetriesByItselfAndIsNotLoadingTriesAtOnce) {
  auto ui = MessageWindowDispatcher::create();
  ASSERT_TRUE(ui) << ui.error().describe();
  // A message-only window gives the recovery a real handle without showing anything. The test runs
  // no message loop, so the counts show what the calls start directly.
  HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  struct Case {
    const char* what;
    std::function<void(Recovery&)> before;
    std::size_t loads;  // what the network's return starts
  };
  const Case cases[] = {
      {"a problem page waiting for its timer",
       [](Recovery& r) {
         r.load_fails();
         r.problem_page_shows();
       },
       1},
      {"the page itself", [](Recovery& r) { r.page_loads(); }, 0},
      {"a problem page that has not come up yet", [](Recovery& r) { r.load_fails(); }, 0},
      {"a problem page after a crash loop, which waits for the user",
       [](Recovery& r) {
         r.page_loads();
         // Three ends in a row after a good load are what this row takes as a crash loop. The same
         // problem page after a failed load would try again.
         for (int end = 0; end < 3; ++end) r.page_process_ends();
         r.problem_page_shows();
       },
       0},
      {"a retry already loading",
       [](Recovery& r) {
         r.load_fails();
         r.problem_page_shows();
         // This return starts a try of its own, but before the baseline is taken, so it does not
         // count towards the expected 0.
         r.network_back();
         r.address_starts();
       },
       0},
      {"the problem page's button loading",
       [](Recovery& r) {
         r.load_fails();
         r.problem_page_shows();
         r.address_starts();
       },
       0},
      {"a retry that failed again",
       [](Recovery& r) {
         r.load_fails();
         r.problem_page_shows();
         r.network_back();
         // The try's failure ends the loading state, and with the problem page up again the next
         // return must start a load once more.
         r.load_fails();
         r.problem_page_shows();
       },
       1},
  };
  for (const auto& c : cases) {
    Recovery recovery(window, **ui);
    c.before(recovery);
    // The baseline separates setup from result: if the setup recorded one load and the last return
    // adds another, only the entry at index 1 is compared.
    const auto before = recovery.loads.size();
    recovery.network_back();
    const std::vector<std::string> started(recovery.loads.begin() + before, recovery.loads.end());
    EXPECT_EQ(started.size(), c.loads) << c.what;
    for (const auto& uri : started) EXPECT_EQ(uri, kAddress) << c.what;
  }
  DestroyWindow(window);
}

}  // namespace
}  // namespace qovra::win32
