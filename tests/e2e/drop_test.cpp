// Files dragged from another program onto the window: a real drag, from a
// real drag source, through the X server's drag-and-drop protocol.

#include <fstream>

#include "support/e2e_test.hpp"

namespace qovra::e2e {
namespace {

// Where the drag source window sits: right of the program's window.
constexpr int kSourceX = 1500;
constexpr int kSourceY = 100;
constexpr int kSourceCentreX = kSourceX + 100;
constexpr int kSourceCentreY = kSourceY + 100;

class DropTest : public E2eTest {
 protected:
  // Starts a drag source offering `items` ("files" or "text") and waits
  // until it is on screen.
  void start_source(const std::string& kind, const std::vector<std::string>& items) {
    std::vector<std::string> arguments = {std::to_string(kSourceX), std::to_string(kSourceY), kind};
    arguments.insert(arguments.end(), items.begin(), items.end());
    source_ = std::make_unique<AppProcess>(QOVRA_E2E_DRAG_SOURCE, environment(), arguments);
    ASSERT_TRUE(source_->wait_output("ready", 30s)) << source_->output();
  }

  // Presses on the source and carries the drag over the program's window,
  // until the page has heard `kind` of the drag.
  Json drag_onto_window(const std::string& kind) {
    x_->pointer_to(kSourceCentreX, kSourceCentreY);
    x_->button(true);
    // Past the drag threshold, then across to the program's window.
    for (int x = kSourceCentreX - 10; x >= 600; x -= 100) x_->pointer_to(x, 400);
    for (int step = 0; step < 100; ++step) {
      if (auto heard = reports_.take(kind, 200ms)) return *heard;
      // The target learns of the drag from pointer motion over it.
      x_->pointer_to(600 + (step % 2) * 10, 400);
    }
    ADD_FAILURE() << "the page never heard " << kind << "; output:\n" << app_->output();
    return Json();
  }

  std::filesystem::path make_file(const std::string& name) {
    auto path = root_ / name;
    std::ofstream(path) << name;
    return path;
  }

  void TearDown() override {
    x_->button(false);
    source_.reset();
    E2eTest::TearDown();
  }

  std::unique_ptr<AppProcess> source_;
};

constexpr const char* kHover = "host://file-drop-hover";
constexpr const char* kDrop = "host://file-drop";
constexpr const char* kCancel = "host://file-drop-cancelled";

TEST_F(DropTest, DroppedFilesBecomeHoverAndDropEventsNotPageDrops) {
  auto first = make_file("first.txt");
  auto second = make_file("second file.txt");
  launch("drop.html");
  report("listening");
  start_source("files", {first.string(), second.string()});

  Json paths = {expected().file_name(first), expected().file_name(second)};
  EXPECT_EQ(drag_onto_window(kHover)["payload"], paths);
  x_->button(false);
  Json dropped = report(kDrop);
  EXPECT_EQ(dropped["payload"], paths);
  EXPECT_EQ(dropped["history"], Json::array({kHover, kDrop}))
      << "no cancel before the drop, and no drag event of the page's own";
}

TEST_F(DropTest, FilesDraggedAwayAgainAreCancelled) {
  auto file = make_file("kept.txt");
  launch("drop.html");
  report("listening");
  start_source("files", {file.string()});

  EXPECT_EQ(drag_onto_window(kHover)["payload"], Json::array({expected().file_name(file)}));
  x_->pointer_to(kSourceCentreX, kSourceCentreY);
  Json cancelled = report(kCancel);
  EXPECT_EQ(cancelled["payload"], nullptr);
  EXPECT_EQ(cancelled["history"], Json::array({kHover, kCancel}));
  x_->button(false);
}

TEST_F(DropTest, DraggedTextHoversWithoutFilesAndIsNeverCancelled) {
  launch("drop.html");
  report("listening");
  start_source("text", {"some words"});

  EXPECT_EQ(drag_onto_window(kHover)["payload"], Json::array());
  x_->pointer_to(kSourceCentreX, kSourceCentreY);
  x_->button(false);
  // A second drag, of a file from a new source: its hover report shows
  // what the first drag left behind.
  auto file = make_file("later.txt");
  start_source("files", {file.string()});
  Json again = drag_onto_window(kHover);
  EXPECT_EQ(again["payload"], Json::array({expected().file_name(file)}));
  EXPECT_EQ(again["history"], Json::array({kHover, kHover})) << "no cancel and no page event between them";
  x_->pointer_to(kSourceCentreX, kSourceCentreY);
}

}  // namespace
}  // namespace qovra::e2e
