// Pasting what another program copied, as a user pastes: Ctrl+V over a
// drawing app's canvas gives the page the copied image as a file.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <fstream>

#include "support/e2e_test.hpp"

namespace qovra::e2e {
namespace {

class ClipboardTest : public E2eTest {
 protected:
  // Another program that owns the clipboard with `kind` ("image", "text")
  // `what` until another copies.
  void copy(const char* selection, const char* kind, const std::string& what) {
    own(QOVRA_E2E_CLIPBOARD_SOURCE, {selection, kind, what}, "ready");
  }

  // An owner that loses the clipboard lives on to the end: one ended while
  // the program waits for its answer would hold the paste for GTK's 30 s.
  void own(const std::string& program, const std::vector<std::string>& arguments, const char* ready) {
    owners_.push_back(std::make_unique<AppProcess>(program, environment(), arguments));
    ASSERT_TRUE(owners_.back()->wait_output(ready, 30s)) << owners_.back()->output();
  }

  // A 48 x 32 PNG, as an image editor copies it.
  std::filesystem::path picture_file() {
    const auto png = root_ / "copied.png";
    GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 48, 32);
    gdk_pixbuf_fill(picture, 0x3366ccff);
    EXPECT_TRUE(gdk_pixbuf_save(picture, png.c_str(), "png", nullptr, nullptr));
    g_object_unref(picture);
    return png;
  }

  void TearDown() override {
    owners_.clear();
    E2eTest::TearDown();
  }

  std::vector<std::unique_ptr<AppProcess>> owners_;
};

TEST_F(ClipboardTest, CtrlVOverTheCanvasGivesThePageTheCopiedImage) {
  const auto png = picture_file();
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

// xclip lists only its text among its targets but answers any target,
// "image/png" too, with that text.
TEST_F(ClipboardTest, TextFromAnOwnerThatAnswersEveryTargetAddsNoImage) {
  gchar* xclip = g_find_program_in_path("xclip");
  ASSERT_NE(xclip, nullptr) << "xclip is one of the test packages of scripts/install-deps.sh";
  const auto text = root_ / "words.txt";
  std::ofstream(text) << "plain words from elsewhere";
  const std::string program = xclip;
  g_free(xclip);
  // Verbose keeps it in the foreground and says when the clipboard is its.
  own(program, {"-selection", "clipboard", "-verbose", "-i", text.string()},
      "Waiting for selection requests");

  launch("paste.html");
  report("ready");
  const Rect area = x_->geometry(main_window());
  x_->click_at(area.x + 300, area.y + 200);
  x_->key("ctrl+v");
  const Json text_paste = report("pasted");
  EXPECT_TRUE(text_paste["files"].empty()) << text_paste.dump();
  // An owner that lists "image/png" and sends text is no image either.
  copy("clipboard", "image", text.string());
  x_->key("ctrl+v");

  // A real image copied last, pasted last: whatever the pastes before gave
  // the page has come before it.
  const auto png = picture_file();
  copy("clipboard", "image", png.string());
  x_->key("ctrl+v");
  Json pasted = report("pasted");
  while (!pasted.is_null() && pasted["files"].empty()) pasted = report("pasted");
  ASSERT_EQ(pasted["files"].size(), 1u) << pasted.dump();
  EXPECT_EQ(pasted["width"], 48) << "only the real image reaches the page: " << pasted.dump();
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
