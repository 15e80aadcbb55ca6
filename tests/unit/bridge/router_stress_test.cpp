// Ten thousand module calls posted from several threads while the calling
// window closes and then the loop quits: every call settles at most once,
// nothing reaches the window once it is gone, and nothing deadlocks.

#include <array>
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bridge_fixture.hpp"

namespace qovra {
namespace {

using testing::parse_reply;

// Counts what still arrives after the platform window was destroyed.
class ClosingHost : public testing::FakeWindowHost {
 public:
  void evaluate_script(std::string script) override {
    if (gone) {
      ++late;
      return;
    }
    if (script.starts_with("\n    if (window[\"_")) ++replies;
    FakeWindowHost::evaluate_script(std::move(script));
  }
  bool gone = false;  // UI thread only, like every host call
  int late = 0;
  std::size_t replies = 0;
};

std::string call_text(std::size_t n, CallbackId callback, CallbackId error) {
  static const std::array<std::string, 5> kMessages = {
      R"("__hostModule":"App","message":{"cmd":"getAppName"})",
      R"("__hostModule":"Window","message":{"cmd":"manage","data":{"cmd":{"type":"title"}}})",
      R"("__hostModule":"Event","message":{"cmd":"listen","event":"ping","handler":7})",
      R"("__hostModule":"Event","message":{"cmd":"emit","event":"ping","payload":{"n":1}})",
      R"("__hostModule":"Window","message":{"cmd":"manage","data":{"label":"main","cmd":{"type":"innerSize"}}})",
  };
  return R"({"cmd":"host",)" + kMessages[n % kMessages.size()] + ",\"callback\":" + std::to_string(callback) +
         ",\"error\":" + std::to_string(error) + "}";
}

TEST(RouterStress, CallsFromSeveralThreadsMeetAClosingWindowAndAQuittingLoop) {
  constexpr std::size_t kThreads = 4, kPerThread = 2500, kCalls = kThreads * kPerThread;
  AppConfig config = testing::BridgeFixture::make_config({});
  testing::ManualUi ui;
  ClosingHost host;
  host.answers[WindowQuery::Title] = QueryAnswer(std::string("QovraChat"));
  WindowRegistry windows;
  ScopeSet scopes{config};
  testing::RecordingOpener opener;
  PageNames names{"emit-name", "listeners-name"};
  BridgeServices services{config, windows, scopes, opener, names};
  std::optional<WorkerPool> pool{std::in_place};
  auto router = std::make_unique<Router>(services, builtin_modules(), *pool);
  auto window = std::make_shared<Window>("main", ui, &host);
  windows.add(window);

  std::atomic<std::size_t> routed = 0;
  std::vector<std::thread> producers;
  for (std::size_t t = 0; t < kThreads; ++t) {
    producers.emplace_back([&, t] {
      for (std::size_t i = 0; i < kPerThread; ++i) {
        const CallbackId n = t * kPerThread + i;
        bool posted = ui.post([&, text = call_text(n, 2 * n + 1, 2 * n + 2)] {
          router->handle_message(window, text);
          ++routed;
        });
        if (!posted) return;  // the loop has quit
      }
    });
  }

  // Close while the calls are in flight, once a good share has come back.
  ASSERT_TRUE(ui.run_until([&] { return routed >= kCalls / 2 && host.replies >= kCalls / 4; },
                           std::chrono::minutes(2)));
  host.gone = true;
  windows.remove("main");
  ASSERT_TRUE(ui.run_until([&] { return routed >= 3 * kCalls / 4; }, std::chrono::minutes(2)));
  const std::size_t before_quit = host.scripts.size();
  ui.close();

  for (auto& producer : producers) producer.join();
  router.reset();
  pool.reset();  // waits for every task; a query left waiting on the loop must wake
  ui.run_pending();

  EXPECT_EQ(host.late, 0);
  EXPECT_EQ(host.scripts.size(), before_quit);
  std::map<CallbackId, int> settled;  // by call
  for (const auto& script : host.scripts) {
    if (auto reply = parse_reply(script)) ++settled[(reply->id + 1) / 2];
  }
  EXPECT_GE(settled.size(), kCalls / 4);
  for (const auto& [call, times] : settled) ASSERT_EQ(times, 1) << "call " << call;
}

}  // namespace
}  // namespace qovra
