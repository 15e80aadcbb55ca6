/*
 * Checks what a window's callbacks hear of the notices given to WindowNotices: repeats are
 * dropped, focus is told later from the loop, and the end is told once. Heard records the events
 * as short strings, and its ManualUi holds posted work until run_pending, so a test can look
 * between a notice and its telling. The order of calls matters: shown sets the size and position
 * that later notices are compared with, and an end that comes before built is held back until
 * then.
 */
#include "host/window_notices.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_host.hpp"

namespace qovra {
namespace {

// Turns an event into a short string, so a whole sequence can be compared at once. std::visit
// needs an overload for each type the event can hold, so a new type has to be named here too.
std::string name(const WindowEvent& event) {
  struct Namer {
    std::string operator()(const window_event::Resized& e) const {
      return "resized " + std::to_string(e.size.width) + "x" + std::to_string(e.size.height);
    }
    std::string operator()(const window_event::Moved& e) const {
      return "moved " + std::to_string(e.position.x) + "," + std::to_string(e.position.y);
    }
    std::string operator()(const window_event::CloseRequested&) const { return "close requested"; }
    std::string operator()(const window_event::Destroyed&) const { return "destroyed"; }
    std::string operator()(const window_event::Focused&) const { return "focused"; }
    std::string operator()(const window_event::Blurred&) const { return "blurred"; }
    std::string operator()(const window_event::ScaleChanged& e) const {
      // The factor is shown as a whole percentage, 2.0 as 200%; the cast cuts off any fraction.
      return "scale " + std::to_string(static_cast<int>(e.scale_factor * 100)) + "% " +
             std::to_string(e.size.width) + "x" + std::to_string(e.size.height);
    }
    std::string operator()(const window_event::ThemeChanged& e) const {
      return e.theme == Theme::Dark ? "theme dark" : "theme light";
    }
    std::string operator()(const window_event::FileDrop& e) const {
      return "drop " + std::to_string(e.notice.paths.size());
    }
  };
  return std::visit(Namer{}, event);
}

// One window's notices as its callbacks hear them.
struct Heard {
  // Each test declares its Heard before the WindowNotices, so the loop and the lists outlive the
  // notices that use them.
  testing::ManualUi ui;
  std::vector<std::string> events;
  std::vector<std::string> other;  // page texts, over-limit lengths, page ends
  // The answer on_event gives to each event; for a close request it comes back as the result of
  // close_requested.
  bool hold_open = false;

  WindowCallbacks callbacks() {
    WindowCallbacks c;
    c.on_event = [this](const WindowEvent& e) {
      events.push_back(name(e));
      return hold_open;
    };
    c.on_message = [this](std::string_view text) { other.push_back("text " + std::string(text)); };
    c.on_over_limit = [this](std::size_t bytes) { other.push_back("over " + std::to_string(bytes)); };
    c.on_page_gone = [this] { other.push_back("page gone"); };
    return c;
  }
};

TEST(WindowNotices, OnlyChangesAreToldAndAScaleBringsItsSizeAlong) {
  Heard heard;
  WindowNotices notices(heard.callbacks(), heard.ui);
  notices.shown({800, 600}, {10, 20});
  notices.built();
  notices.size({800, 600});   // where it was shown: nothing
  notices.position({10, 20});
  notices.size({900, 600});
  notices.size({900, 600});
  notices.position({11, 20});
  notices.position({11, 20});
  // One call gives two events: the scale with its new size, then a resize, because 1800x1200
  // differs from the 900x600 told last. The change back to 1.0 keeps that size and gives only the
  // scale event.
  notices.scale(2.0, {1800, 1200});
  notices.scale(2.0, {1800, 1200});  // the window system repeating itself
  notices.scale(1.0, {1800, 1200});  // a size already told stays untold
  notices.theme(Theme::Dark);
  notices.file_drop({FileDropNotice::Kind::Dropped, {"/tmp/a", "/tmp/b"}});
  EXPECT_EQ(heard.events, (std::vector<std::string>{"resized 900x600", "moved 11,20", "scale 200% 1800x1200",
                                                    "resized 1800x1200", "scale 100% 1800x1200", "theme dark",
                                                    "drop 2"}));
}

TEST(WindowNotices, FocusIsToldFromTheLoopAndOnlyWhenItChanged) {
  Heard heard;
  WindowNotices notices(heard.callbacks(), heard.ui);
  notices.built();
  notices.focus(true);
  notices.focus(true);  // the window, then its view
  EXPECT_TRUE(heard.events.empty()) << "told inside the engine's callback";
  heard.ui.run_pending();
  // The window is focused before and after these three calls, yet the loss and the return are both
  // told: changes are passed on one by one, not merged into the final state.
  notices.focus(false);
  notices.focus(true);
  notices.focus(true);
  heard.ui.run_pending();
  EXPECT_EQ(heard.events, (std::vector<std::string>{"focused", "blurred", "focused"}));

  // Focus still on its way when the window goes is never told.
  notices.focus(false);
  notices.destroyed();
  heard.ui.run_pending();
  // A blur told late from the loop would come after "destroyed" and be the last entry instead.
  EXPECT_EQ(heard.events.back(), "destroyed");
}

TEST(WindowNotices, TheEndIsToldOnceAndNothingAfterIt) {
  Heard heard;
  WindowNotices notices(heard.callbacks(), heard.ui);
  notices.shown({800, 600}, {0, 0});
  notices.built();
  heard.hold_open = true;
  // A close request ends nothing by itself, so the callback is asked again at the next one and may
  // answer differently.
  EXPECT_TRUE(notices.close_requested());
  heard.hold_open = false;
  EXPECT_FALSE(notices.close_requested());
  notices.destroyed();
  notices.destroyed();
  notices.size({1, 1});
  notices.position({1, 1});
  notices.theme(Theme::Light);
  notices.message("late");
  notices.over_limit(9);
  notices.page_gone();
  // After the end the answer is false without asking the callback, which is why the list holds
  // only two close requests.
  EXPECT_FALSE(notices.close_requested());
  heard.ui.run_pending();
  EXPECT_EQ(heard.events, (std::vector<std::string>{"close requested", "close requested", "destroyed"}));
  EXPECT_TRUE(heard.other.empty());
}

TEST(WindowNotices, AWindowDestroyedWhileBeingBuiltIsToldOnceItsCreatorHoldsIt) {
  Heard heard;
  WindowNotices notices(heard.callbacks(), heard.ui);
  // The window goes before its creator has it. Running the loop tells nothing yet, because the end
  // waits for built.
  notices.destroyed();
  notices.destroyed();
  heard.ui.run_pending();
  EXPECT_TRUE(heard.events.empty());
  // The result is true although the window is already gone. The end is left to the loop, so the
  // callback cannot run while the creator is still inside this call.
  EXPECT_TRUE(notices.built());
  EXPECT_TRUE(heard.events.empty()) << "told before the creator returned";
  heard.ui.run_pending();
  notices.destroyed();
  heard.ui.run_pending();
  EXPECT_EQ(heard.events, (std::vector<std::string>{"destroyed"}));

  // A window that never was is never told of.
  Heard never;
  {
    WindowNotices failed(never.callbacks(), never.ui);
    // Silenced before the end arrives, so built finds nothing to tell and answers false.
    failed.silence();
    failed.destroyed();
    EXPECT_FALSE(failed.built());
  }
  never.ui.run_pending();
  EXPECT_TRUE(never.events.empty());
}

TEST(WindowNotices, PostedWorkOutlivingTheHostFindsItSilent) {
  Heard heard;
  {
    WindowNotices notices(heard.callbacks(), heard.ui);
    notices.built();
    // This leaves work in the loop that is still waiting when the notices go out of scope. It must
    // notice that they are gone instead of using them.
    notices.focus(true);
  }
  heard.ui.run_pending();
  EXPECT_TRUE(heard.events.empty());
}

}  // namespace
}  // namespace qovra
