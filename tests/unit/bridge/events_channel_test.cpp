/*
 * Feeds window events to an EventChannel over two in-memory windows, `main` and `other`, and
 * compares the scripts that land in each page, letter by letter, with the expected delivery text.
 * Each window keeps its own listener registry; an event goes to the pages whose registry has an
 * entry for it, either unlabelled or under the label of the window it happened to. The result of
 * on_window_event matters for close requests, where true means that a page holds the window open.
 * Further tests cover the two side effects of the channel: allowing dropped paths in the file
 * scope and clearing a destroyed window out of the other page.
 */
#include "bridge/events/event_channel.hpp"

#include <gtest/gtest.h>

#include "bridge/events/builtin_events.hpp"
#include "events_fixture.hpp"

namespace qovra {
namespace {

using testing::EventsFixture;

// Compares the dumped text and not Json values, so the order of the fields and the spelling of
// numbers are pinned too: a scale of 2.0 has to print as `2.0`, not `2`.
TEST(BuiltinEvents, PayloadShapesKeepTheirFieldOrder) {
  struct Case {
    WindowEvent event;
    std::string_view name;
    const char* payload;
  };
  // The three kinds of FileDrop map to three event names, and a cancelled drop carries null, not
  // an empty list.
  const Case cases[] = {
      {window_event::Resized{{1280, 800}}, "host://resize", R"({"width":1280,"height":800})"},
      {window_event::Moved{{-5, 12}}, "host://move", R"({"x":-5,"y":12})"},
      {window_event::CloseRequested{}, "host://close-requested", "null"},
      {window_event::Destroyed{}, "host://destroyed", "null"},
      {window_event::Focused{}, "host://focus", "null"},
      {window_event::Blurred{}, "host://blur", "null"},
      {window_event::ScaleChanged{1.5, {1920, 1200}}, "host://scale-change",
       R"({"scaleFactor":1.5,"size":{"width":1920,"height":1200}})"},
      {window_event::ScaleChanged{2.0, {1, 2}}, "host://scale-change",
       R"({"scaleFactor":2.0,"size":{"width":1,"height":2}})"},
      {window_event::ThemeChanged{Theme::Dark}, "host://theme-changed", R"("dark")"},
      {window_event::ThemeChanged{Theme::Light}, "host://theme-changed", R"("light")"},
      {window_event::FileDrop{{FileDropNotice::Kind::Hovered, {"/tmp/a b.txt", "/tmp/dir"}}},
       "host://file-drop-hover", R"(["/tmp/a b.txt","/tmp/dir"])"},
      {window_event::FileDrop{{FileDropNotice::Kind::Dropped, {"/tmp/it's.txt"}}}, "host://file-drop",
       R"(["/tmp/it's.txt"])"},
      {window_event::FileDrop{{FileDropNotice::Kind::Cancelled, {}}}, "host://file-drop-cancelled", "null"},
  };
  for (const auto& c : cases) {
    auto builtin = to_builtin_event(c.event);
    EXPECT_EQ(builtin.name, c.name);
    EXPECT_EQ(builtin.payload.dump(), c.payload) << c.name;
  }
}

// `services` belongs to a base, so it is built before `channel` takes it and outlives it.
struct Channel : EventsFixture, ::testing::Test {
  EventChannel channel{services};
};

TEST_F(Channel, BuiltInEventsReachOnlyPagesThatListenForThem) {
  EXPECT_FALSE(channel.on_window_event(*main_window, window_event::Resized{{800, 600}}));
  EXPECT_TRUE(main_host.scripts.empty());
  EXPECT_TRUE(other_host.scripts.empty());

  // `other` listens for resizes of every window, `main` only for its own.
  other_window->listeners().add({std::nullopt, "host://resize"}, 1);
  // An entry is a label and an event name together, so this one matches resizes of `main` and no
  // others.
  main_window->listeners().add({"main", "host://resize"}, 2);
  channel.on_window_event(*main_window, window_event::Resized{{800, 600}});
  // The delivered label names the window that was resized, not the page that receives the script,
  // so both pages get the same text.
  const std::string expected = delivery("host://resize", "main", R"({"width":800,"height":600})");
  EXPECT_EQ(main_host.scripts, std::vector<std::string>{expected});
  EXPECT_EQ(other_host.scripts, std::vector<std::string>{expected});

  // A resize of `other` is not one `main` listens for.
  channel.on_window_event(*other_window, window_event::Resized{{1, 1}});
  EXPECT_EQ(main_host.scripts.size(), 1u);
  EXPECT_EQ(other_host.scripts.size(), 2u);
}

// True from on_window_event keeps the window open. Two near misses come first: an unlabelled entry
// in the window's own page, and an entry labelled `main` in another page. Both pages hear the
// request, yet neither entry holds the window.
TEST_F(Channel, OnlyAListenerUnderTheWindowsOwnLabelKeepsItOpen) {
  main_window->listeners().add({std::nullopt, "host://close-requested"}, 1);
  other_window->listeners().add({"main", "host://close-requested"}, 2);
  EXPECT_FALSE(channel.on_window_event(*main_window, window_event::CloseRequested{}))
      << "an unlabelled listener and another window's listener only hear the request";
  EXPECT_EQ(main_host.scripts, std::vector<std::string>{delivery("host://close-requested", "main", "null")});
  EXPECT_EQ(other_host.scripts.size(), 1u);

  main_window->listeners().add({"main", "host://close-requested"}, 3);
  EXPECT_TRUE(channel.on_window_event(*main_window, window_event::CloseRequested{}));
  // The hold `main` has on itself does not extend to `other`.
  EXPECT_FALSE(channel.on_window_event(*other_window, window_event::CloseRequested{}));
}

TEST_F(Channel, AHoldEndsWithTheDocumentThatMadeIt) {
  main_window->listeners().add({"main", "host://close-requested"}, 1);
  other_window->listeners().add({"main", "host://close-requested"}, 2);
  // Clears the entries made by the page of `main`. The entry in `other` names `main` as well but
  // lives in another registry, so it stays and still gets its delivery.
  channel.on_page_gone(*main_window);
  EXPECT_FALSE(channel.on_window_event(*main_window, window_event::CloseRequested{}));
  EXPECT_TRUE(main_host.scripts.empty()) << "nothing is left to deliver to in the new page";
  EXPECT_EQ(other_host.scripts.size(), 1u) << "another window's page is still there";

  // The generation is read after the page change, so it stands for the new document and the entry
  // is accepted.
  main_window->listeners().add({"main", "host://close-requested"}, 3, main_window->listeners().generation());
  EXPECT_TRUE(channel.on_window_event(*main_window, window_event::CloseRequested{}))
      << "the new page's hold holds";
}

// `main` has a matching listener but gets no script, as its page went with the window. `other`
// gets two, in this order: the event it listens for, then the script that filters `main` out of
// its window list.
TEST_F(Channel, ADestroyedWindowIsDroppedFromTheOtherPagesMetadata) {
  main_window->listeners().add({std::nullopt, "host://destroyed"}, 1);
  other_window->listeners().add({"main", "host://destroyed"}, 2);
  EXPECT_FALSE(channel.on_window_event(*main_window, window_event::Destroyed{}));
  EXPECT_TRUE(main_host.scripts.empty()) << "the destroyed window's own page is gone";
  EXPECT_EQ(other_host.scripts,
            (std::vector<std::string>{
                delivery("host://destroyed", "main", "null"),
                "(function () { const metadata = window.__HOST_METADATA__; if (metadata != null) { "
                "metadata.__windows = window.__HOST_METADATA__.__windows.filter(w => w.label !== \"main\"); "
                "} })()"}));
}

TEST_F(Channel, DroppedFilesAreAllowedBeforeThePageHearsOfThem) {
  main_window->listeners().add({std::nullopt, "host://file-drop"}, 1);
  main_window->listeners().add({std::nullopt, "host://file-drop-hover"}, 2);
  channel.on_window_event(*main_window, window_event::FileDrop{{FileDropNotice::Kind::Hovered, {"/tmp/h"}}});
  EXPECT_FALSE(scopes.fs.is_allowed("/tmp/h")) << "hovering allows nothing";
  channel.on_window_event(
      *main_window, window_event::FileDrop{{FileDropNotice::Kind::Dropped, {"/tmp/a.txt", "/tmp/folder"}}});
  EXPECT_TRUE(scopes.fs.is_allowed("/tmp/a.txt"));
  EXPECT_TRUE(scopes.fs.is_allowed("/tmp/folder"));
  // A dropped folder is allowed as a path of its own; what lies inside it is not.
  EXPECT_FALSE(scopes.fs.is_allowed("/tmp/folder/inside"));
  EXPECT_EQ(main_host.scripts.back(),
            delivery("host://file-drop", "main", R"(["/tmp/a.txt","/tmp/folder"])"));
  // One script for the hover and one for the drop: two dropped paths travel in a single list.
  EXPECT_EQ(main_host.scripts.size(), 2u);
}

// The walk meets `main` first, and its detached window refuses the script. `other` then gets
// nothing, although the focus event is its own, and the caller sees plain false with no error.
TEST_F(Channel, AWindowThatRefusesTheScriptEndsTheWalkQuietly) {
  main_window->listeners().add({std::nullopt, "host://focus"}, 1);
  other_window->listeners().add({std::nullopt, "host://focus"}, 2);
  main_window->detach();
  EXPECT_FALSE(channel.on_window_event(*other_window, window_event::Focused{}));
  EXPECT_TRUE(other_host.scripts.empty());
}

}  // namespace
}  // namespace qovra
