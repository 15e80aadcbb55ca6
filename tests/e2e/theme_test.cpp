// The desktop switching between light and dark while the program runs.

#include "support/e2e_test.hpp"
#include "support/fake_portal.hpp"

namespace qovra::e2e {
namespace {

using ThemeTest = E2eTest;

TEST_F(ThemeTest, ADesktopThemeChangeReachesThePageAndItsColourScheme) {
  // The portal is on the session bus before launch, so the light answers below can come from it,
  // and the later switch to dark is a real change.
  FakePortal portal(session_bus_address_, FakePortal::ColorScheme::Light);
  launch("theme.html");
  Json start = report("listening");
  EXPECT_EQ(start["dark"], false);
  EXPECT_EQ(start["theme"]["ok"], "light");

  portal.set(FakePortal::ColorScheme::Dark);
  Json changed = report("host://theme-changed");
  EXPECT_EQ(changed["payload"], "dark");
  EXPECT_EQ(changed["theme"]["ok"], "dark");
  // The page reports its colour scheme separately from the event, so each is checked by itself.
  EXPECT_EQ(report("scheme")["dark"], true) << "prefers-color-scheme follows the desktop";

  // Switching back shows that updates continue after the first change.
  portal.set(FakePortal::ColorScheme::Light);
  EXPECT_EQ(report("host://theme-changed")["payload"], "light");
  EXPECT_EQ(report("scheme")["dark"], false);
}

}  // namespace
}  // namespace qovra::e2e
