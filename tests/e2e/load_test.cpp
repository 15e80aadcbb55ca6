// The real window under load: thousands of module calls in flight from the
// page, and a close while they are.

#include <iostream>

#include "support/e2e_test.hpp"

namespace qovra::e2e {
namespace {

using LoadTest = E2eTest;

// Floods the program with calls from a page and checks that it still answers, and that it can
// close in the middle of them. Both tests wait for the "flooding" report before they act, so the
// resize or the close meets calls already under way.
TEST_F(LoadTest, TenThousandCallsInFlightSettleOnceEachAndTheWindowKeepsAnswering) {
  launch("load.html");
  report("flooding");
  x_->resize(main_window(), 1000, 700);
  Json resized = report("resized", 90s);
  // The payload is what the resize event carried and the size is the reply to a query, so both
  // directions are checked against 1000 by 700.
  EXPECT_EQ(resized["payload"], (Json{{"width", 1000}, {"height", 700}}));
  EXPECT_EQ(resized["size"]["ok"], (Json{{"width", 1000}, {"height", 700}}))
      << "a query in the flood answers";

  Json r = report("settled", 90s);
  // Zero replies by the time the last call was sent means all 10000 were pending together.
  EXPECT_EQ(r["settledWhenAllSent"], 0) << "every call was in flight at once";
  EXPECT_EQ(r["settled"], 10000);
  EXPECT_EQ(r["wrongCount"], 0) << r["wrong"];
  EXPECT_EQ(r["heardOtherThanOnce"], Json::array()) << "each emitted event reaches the page once";
  EXPECT_EQ(r["lateReplies"], 0) << "no call is answered twice";
  RecordProperty("milliseconds", r["milliseconds"].dump());
  RecordProperty("settled_before_resize_answer", resized["heardAfter"].dump());
  std::cout << "10^4 calls settled in " << r["milliseconds"] << " ms; the resize was heard after "
            << resized["heardAfter"] << " and answered after " << resized["answeredAfter"] << "\n";
  close_and_expect_exit();
}

TEST_F(LoadTest, ClosingTheWindowWithAThousandCallsInFlightEndsWithZero) {
  launch("close_load.html");
  report("flooding");
  close_and_expect_exit();
  // A logged CRITICAL does not by itself change the exit code, so the output is searched as well.
  for (const char* crash : {"Sanitizer", "terminate called", "Segmentation", "Aborted", "CRITICAL"})
    EXPECT_EQ(app_->output().find(crash), std::string::npos) << crash << " in:\n" << app_->output();
}

}  // namespace
}  // namespace qovra::e2e
