// Pasting what another program copied, as a user pastes: Ctrl+V over a
// drawing app's canvas gives the page the copied image as a file.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "support/e2e_test.hpp"

namespace qovra::e2e {
namespace {

class ClipboardTest : public E2eTest {
 protected:
  // Another program that owns the clipboard with `kind` ("image", "text")
  // `what` until the test ends.
  void copy(const char* selection, const char* kind, const std::string& what) {
    source_ = std::make_unique<AppProcess>(QOVRA_E2E_CLIPBOARD_SOURCE, environment(),
                                           std::vector<std::string>{selection, kind, what});
    ASSERT_TRUE(source_->wait_output("ready", 30s)) << source_->output();
  }

  void TearDown() override {
    source_.reset();
    E2eTest::TearDown();
  }

  std::unique_ptr<AppProcess> source_;
};

TEST_F(ClipboardTest, CtrlVOverTheCanvasGivesThePageTheCopiedImage) {
  const auto png = root_ / "copied.png";
  GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 48, 32);
  gdk_pixbuf_fill(picture, 0x3366ccff);
  ASSERT_TRUE(gdk_pixbuf_save(picture, png.c_str(), "png", nullptr, nullptr));
  g_object_unref(picture);
  copy("clipboard", "image", png.string());

  launch("paste.html");
  report("ready");
  const Rect area = x_->geometry(main_window());
  x_->click_at(area.x + 300, area.y + 200);
  x_->key("ctrl+v");
  // The engine's own paste event comes first, with nothing in it.
  Json pasted = report("pasted");
  while (!pasted.is_null() && pasted["files"].empty()) pasted = report("pasted");
  ASSERT_EQ(pasted["files"].size(), 1u) << pasted.dump();
  EXPECT_EQ(pasted["files"][0]["type"], "image/png");
  EXPECT_EQ(pasted["files"][0]["size"], std::filesystem::file_size(png));
  EXPECT_EQ(pasted["width"], 48) << "the page reads the image it was given";
  close_and_expect_exit();
}

TEST_F(ClipboardTest, MiddleClickPastesThePrimarySelectionIntoATextField) {
  copy("primary", "text", "selected elsewhere");
  launch("primary.html");
  report("ready");
  const Rect area = x_->geometry(main_window());
  x_->click_at(area.x + 200, area.y + 100, 2);
  EXPECT_EQ(report("text", 10s), "selected elsewhere") << app_->output();
  close_and_expect_exit();
}

}  // namespace
}  // namespace qovra::e2e
