// The harness fails a test whose program logged a CRITICAL, or a WARNING
// from GLib, GTK or WebKit, and lets through only what it was told to.

#include <gtest/gtest-spi.h>

#include "support/e2e_test.hpp"

namespace qovra::e2e {
namespace {

TEST(NoiseTest, CriticalsAndPlatformWarningsAreNoiseAndOthersAreNot) {
  const std::string output =
      "(qovra-chat:12): Gtk-CRITICAL **: 10:00:00.000: gtk_widget_event: assertion 'x' failed\n"
      "(qovra-chat:12): GLib-GObject-WARNING **: 10:00:00.001: The property WebKitSettings:x is deprecated\n"
      "** (qovra-chat:12): CRITICAL **: 10:00:00.002: our own assertion\n"
      "(WebKitWebProcess:13): WebKit-WARNING **: 10:00:00.003: from a web process\n"
      "(qovra-chat:12): Gtk-WARNING **: 10:00:00.004: excused by the list\n"
      "(qovra-chat:12): Pango-WARNING **: 10:00:00.005: a font library's own\n"
      "** (qovra-chat:12): WARNING **: 10:00:00.006: no domain\n"
      "(qovra-chat:12): Gtk-Message: 10:00:00.007: Failed to load module\n"
      "the page said: CRITICAL ** in a console message\n";
  const auto found = unexpected_noise(output, {{"excused by the list", "this test's own"}});
  ASSERT_EQ(found.size(), 4u);
  EXPECT_NE(found[0].find("gtk_widget_event"), std::string::npos);
  EXPECT_NE(found[1].find("deprecated"), std::string::npos);
  EXPECT_NE(found[2].find("our own assertion"), std::string::npos);
  EXPECT_NE(found[3].find("from a web process"), std::string::npos);
}

class PlantedNoiseTest : public E2eTest {};

TEST_F(PlantedNoiseTest, ACriticalInTheProgramFailsTheTest) {
  AppProcess& app = launch("loaded.html", {{"GTK_MODULES", QOVRA_E2E_PLANTED_CRITICAL}});
  report("loaded");
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter catcher(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    expect_quiet(app);
  }
  ASSERT_EQ(failures.size(), 1) << app.output();
  EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("planted by the test"), std::string::npos);
  // The rest of the test has nothing left to catch.
  allowed_noise_.push_back({"planted by the test", "this test's own"});
}

}  // namespace
}  // namespace qovra::e2e
