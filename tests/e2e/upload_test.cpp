// A file chosen in the desktop's file chooser reaches the page, chosen with
// the keys a user types there.

#include <fstream>

#include "support/e2e_test.hpp"
#include "support/screen.hpp"

namespace qovra::e2e {
namespace {

class UploadTest : public E2eTest {};

TEST_F(UploadTest, AFileTypedIntoTheChooserAndTakenWithReturnReachesThePage) {
  // The Return that takes the file makes GTK's own chooser dialog (the
  // engine runs it; no call of ours is involved) log two CRITICALs for a
  // key event that reaches an unrealized widget: GTK 3.24.38, every run.
  allowed_noise_.push_back({"gtk_widget_event: assertion 'WIDGET_REALIZED_FOR_EVENT",
                            "GTK 3.24's file chooser dialog after the Return that closes it"});
  const auto file = root_ / "home" / "notes.txt";
  std::ofstream(file) << "chosen by name";
  launch("upload.html");
  report("ready");
  const Rect area = x_->geometry(main_window());
  x_->click_at(area.x + 100, area.y + 100);
  auto chooser = x_->wait_window(app_->pid(), "Select File", 30s);
  ASSERT_TRUE(chooser) << app_->output();
  x_->focus(*chooser);
  // GTK's chooser drops keys that come before its location entry is drawn
  // (with a CRITICAL for each): a user sees the entry before typing.
  const Capture before = settled(*chooser);
  x_->key("ctrl+l");
  settled(*chooser, before);
  x_->type(file.string());
  // The first Return takes the entry's completion, the second the file.
  x_->key("Return");
  auto chosen = reports_.take("chosen", 3s);
  if (!chosen) {
    x_->key("Return");
    chosen = reports_.take("chosen", 30s);
  }
  ASSERT_TRUE(chosen) << app_->output();
  EXPECT_EQ((*chosen)["name"], "notes.txt");
  EXPECT_EQ((*chosen)["text"], "chosen by name");
  close_and_expect_exit();
}

}  // namespace
}  // namespace qovra::e2e
