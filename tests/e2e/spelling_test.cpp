// Spell checking in the real window: a misspelled word that the user typed
// gets the engine's guesses in its context menu, and taking one mends it.

#include <cstdlib>

#include "support/e2e_test.hpp"
#include "support/screen.hpp"
#include "support/screenshot.hpp"

namespace qovra::e2e {
namespace {

using SpellingTest = E2eTest;

TEST_F(SpellingTest, AMisspelledWordOffersGuessesThatMendIt) {
  launch("spelling.html", {{"LANG", "en_US.UTF-8"}});
  Json box = report("ready");
  x_->focus(main_window());
  x_->type("I recieve it ");
  for (Json text = report("text"); text != "I recieve it " && !text.is_null();) text = report("text");
  // The engine checks the words after they are typed, on its own time; the
  // menu has the guesses only once the word is marked (a red underline).
  const auto marked = [&] {
    const Capture shown = capture(main_window());
    int red = 0;
    for (std::uint32_t pixel : shown.pixels)
      red += (pixel >> 16) > 0xc0 && ((pixel >> 8) & 0xff) < 0x60 && (pixel & 0xff) < 0x60;
    return red > 0;
  };
  for (auto deadline = std::chrono::steady_clock::now() + 30s; !marked() && std::chrono::steady_clock::now() < deadline;) {
  }
  ASSERT_TRUE(marked()) << "the misspelled word was never marked";

  // Right on the misspelled word: its guesses lead the menu.
  Rect area = x_->geometry(main_window());
  x_->click_at(area.x + box["x"].get<int>() + 80, area.y + box["y"].get<int>() + 25, 3);
  auto menu = x_->wait_override_redirect(30s);
  ASSERT_TRUE(menu) << "no context menu";
  // Keys sent before the menu has drawn its entries find none to move to.
  settled(*menu);
  if (const char* shots = std::getenv("QOVRA_E2E_SCREENSHOTS"))
    save_screenshot(std::filesystem::path(shots) / "spelling-menu.png");
  x_->key("Down");
  x_->key("Return");
  // The engine may tell the page of a step of the replacement first.
  Json mended = report("text");
  while (mended != "I receive it " && !mended.is_null()) mended = report("text");
  EXPECT_EQ(mended, "I receive it ") << "the first guess replaced the word";
  close_and_expect_exit();
}

}  // namespace
}  // namespace qovra::e2e
