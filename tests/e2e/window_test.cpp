// Window queries and window events against the real window.

#include <algorithm>
#include <cmath>
#include <fstream>

#include "support/display.hpp"
#include "support/e2e_test.hpp"

namespace qovra::e2e {
namespace {

using WindowTest = E2eTest;

// The page's own view of its size, in physical pixels.
Json view_size(const Json& r) {
  double ratio = r["view"]["ratio"].get<double>();
  return Json{{"width", std::lround(r["view"]["width"].get<double>() * ratio)},
              {"height", std::lround(r["view"]["height"].get<double>() * ratio)}};
}

TEST_F(WindowTest, QueriesAnswerFromTheRealWindow) {
  launch("queries.html");
  Json r = report("queries");
  int scale = wayland_ ? wayland_display()->scale : 1;

  EXPECT_EQ(r["scaleFactor"]["ok"], scale);
  EXPECT_EQ(r["innerSize"]["ok"], (Json{{"width", 1280 * scale}, {"height", 800 * scale}}));
  EXPECT_EQ(r["innerSize"]["ok"], view_size(r)) << "what the page sees";
  if (wayland_) {
    // The compositor's own view: the window without the shadow GTK draws
    // around it in the same surface.
    Toplevel shown = shown_window();
    EXPECT_EQ(shown.scale, scale);
    EXPECT_EQ(r["outerSize"]["ok"],
              (Json{{"width", shown.geometry.width * scale}, {"height", shown.geometry.height * scale}}));
    EXPECT_EQ(shown.geometry.width, 1280);
    EXPECT_GT(shown.geometry.height, 800) << "the title bar is part of the window";
    EXPECT_LT(shown.geometry.width, shown.surface_width) << "the shadow is not";
    // A Wayland client never learns where its window is: the window's
    // origin stays unknown, the view lies under the title bar.
    EXPECT_EQ(r["outerPosition"]["ok"], (Json{{"x", 0}, {"y", 0}}));
    EXPECT_EQ(r["innerPosition"]["ok"], (Json{{"x", 0}, {"y", (shown.geometry.height - 800) * scale}}));
    EXPECT_EQ(shown.app_id, "ai.qovra.chat-desktop") << "matches the desktop file";
    EXPECT_EQ(r["isFocused"]["ok"], shown.focused) << "the compositor gives the keyboard to a new window";
    EXPECT_EQ(app_->output().find("CRITICAL"), std::string::npos) << app_->output();
  } else {
    Rect area = x_->geometry(main_window());
    const auto& frame = expected().frame;
    EXPECT_EQ(r["innerPosition"]["ok"], (Json{{"x", area.x}, {"y", area.y}}));
    EXPECT_EQ(r["outerPosition"]["ok"], (Json{{"x", area.x - frame.left}, {"y", area.y - frame.top}}));
    EXPECT_EQ(r["outerSize"]["ok"], (Json{{"width", 1280 + frame.left + frame.right},
                                          {"height", 800 + frame.top + frame.bottom}}));
  }
  for (const char* flag : {"isFullscreen", "isMinimized", "isMaximized"})
    EXPECT_EQ(r[flag]["ok"], false) << flag;
  for (const char* flag :
       {"isDecorated", "isResizable", "isMaximizable", "isMinimizable", "isClosable", "isVisible"})
    EXPECT_EQ(r[flag]["ok"], true) << flag;
  EXPECT_TRUE(r["isFocused"]["ok"].is_boolean());
  EXPECT_EQ(r["title"]["ok"], "QovraChat");
  EXPECT_EQ(r["byLabel"]["ok"], "QovraChat");
  EXPECT_EQ(r["otherLabel"]["err"], "webview not found: invalid label or it was closed");

  const Json& screen = r["currentMonitor"]["ok"];
  ASSERT_TRUE(screen.is_object()) << r.dump();
  // Xvfb's screen has 1920 x 1080 device pixels; the compositor's output
  // as many logical ones.
  int screen_scale = wayland_ ? scale : 1;
  EXPECT_EQ(screen["size"], (Json{{"width", 1920 * screen_scale}, {"height", 1080 * screen_scale}}))
      << "the whole screen, in device pixels";
  EXPECT_EQ(screen["position"], (Json{{"x", 0}, {"y", 0}}));
  EXPECT_EQ(screen["scaleFactor"], scale);
  EXPECT_EQ(r["primaryMonitor"]["ok"], screen);
  EXPECT_EQ(r["availableMonitors"]["ok"], Json::array({screen}));
  EXPECT_EQ(r["theme"]["ok"], "light");
  EXPECT_EQ(r["darkScheme"], false);

  // Window icons are an X property; Wayland has no protocol for them.
  if (wayland_) return;
  EXPECT_EQ(x_->class_name(main_window()), expected().window_class) << "matches the desktop file";
  auto icons = x_->icon_sizes(main_window());
  const unsigned long side = expected().window_icon;
  EXPECT_NE(std::find(icons.begin(), icons.end(), std::pair<unsigned long, unsigned long>(side, side)), icons.end())
      << "the program's own icon, " << side << " pixels";
}

TEST_F(WindowTest, AtScaleTwoEveryAnswerIsInPhysicalPixels) {
  // Under Wayland the scale is the output's, a run of its own.
  launch("queries.html", use_scale(2));
  Json r = report("queries");
  Rect area = x_->geometry(main_window());
  EXPECT_EQ(r["scaleFactor"]["ok"], 2);
  EXPECT_EQ(r["innerSize"]["ok"], (Json{{"width", 2560}, {"height", 1600}}));
  EXPECT_EQ(r["innerSize"]["ok"], view_size(r)) << "what the page sees";
  EXPECT_EQ(area.width, 2560);
  EXPECT_EQ(r["innerPosition"]["ok"], (Json{{"x", area.x}, {"y", area.y}}));
  const Json& screen = r["currentMonitor"]["ok"];
  EXPECT_EQ(screen["size"], (Json{{"width", 1920}, {"height", 1080}}))
      << "the whole screen, in device pixels";
  EXPECT_EQ(screen["scaleFactor"], 2);
}

TEST_F(WindowTest, ADarkDesktopReachesTheQueriesAndThePage) {
  use_dark_desktop();
  launch("queries.html");
  Json r = report("queries");
  EXPECT_EQ(r["theme"]["ok"], "dark");
  EXPECT_EQ(r["darkScheme"], true) << "the page's prefers-color-scheme follows the desktop";
}

TEST_F(WindowTest, ResizeMoveAndFocusReachAListeningPage) {
  launch("events.html");
  report("listening");

  resize_window(1000, 700);
  Json resized = report("host://resize");
  EXPECT_EQ(resized["windowLabel"], "main");
  const Json& size = resized["payload"];
  int scale = wayland_ ? wayland_display()->scale : 1;
  EXPECT_EQ(size["width"], 1000 * scale);
  if (wayland_) {
    // The compositor sized the whole window, title bar included.
    auto shown = wayland_->wait_toplevel(app_->pid(), 10s, [](const Toplevel& t) {
      return t.geometry.width == 1000 && t.geometry.height == 700;
    });
    EXPECT_TRUE(shown) << "the window never took the size it was given";
    EXPECT_LT(size["height"].get<int>(), 700 * scale);
  } else {
    EXPECT_EQ(size["height"], 700);
  }
  // The page's view settles on the size the event announced.
  std::optional<Json> view;
  do view = reports_.take("view", 10s);
  while (view && *view != size);
  EXPECT_TRUE(view) << "the page never saw " << size.dump();

  if (!wayland_) {
    move_window(120, 80);
    const auto& frame = expected().frame;
    EXPECT_EQ(report("host://move"),
              (Json{{"windowLabel", "main"}, {"payload", {{"x", 120 - frame.left}, {"y", 80 - frame.top}}}}));
  }

  // The window took focus when it was shown.
  focus_window(false);
  EXPECT_EQ(report("host://blur"), (Json{{"windowLabel", "main"}, {"payload", nullptr}}));
  focus_window(true);
  EXPECT_EQ(report("host://focus"), (Json{{"windowLabel", "main"}, {"payload", nullptr}}));

  if (wayland_) {
    // The compositor places the window where it likes and never says.
    move_window(120, 80);
    focus_window(false);
    EXPECT_EQ(report("host://blur")["payload"], nullptr);
    EXPECT_TRUE(reports_.all("host://move").empty()) << reports_.all("host://move")[0].dump();
  }
}

TEST_F(WindowTest, AMaximizedWaylandWindowLosesItsShadowNotItsTitleBar) {
  launch("sizes.html");
  report("listening");
  int scale = wayland_display()->scale;
  wayland_->maximize();
  auto shown = wayland_->wait_toplevel(app_->pid(), 10s, [](const Toplevel& t) {
    return t.geometry.width == 1920 && t.geometry.height == 1080;
  });
  ASSERT_TRUE(shown) << "the window never filled the output";
  EXPECT_EQ(shown->geometry.x, 0) << "no shadow around a maximized window";
  EXPECT_EQ(shown->surface_width, 1920);

  // Reports come for each resize; the last one is of the maximized window.
  Json r;
  do r = report("sizes");
  while (r["payload"]["width"] != 1920 * scale && !HasFailure());
  EXPECT_EQ(r["isMaximized"], true);
  EXPECT_EQ(r["outerSize"], (Json{{"width", 1920 * scale}, {"height", 1080 * scale}}));
  EXPECT_EQ(r["innerSize"], r["payload"]);
  EXPECT_EQ(r["innerSize"], r["view"]) << "what the page sees";
  EXPECT_LT(r["innerSize"]["height"].get<int>(), 1080 * scale) << "the title bar stays";
  EXPECT_EQ(r["innerPosition"]["y"].get<int>(), 1080 * scale - r["innerSize"]["height"].get<int>());
}

TEST_F(WindowTest, NoEventScriptReachesAPageThatDoesNotListen) {
  launch("quiet.html", {}, wayland_ ? "positions=unknown" : "");
  report("listening");
  resize_window(1000, 700);
  move_window(40, 30);
  focus_window(false);
  Json resized = report("resized");
  for (const char* event : {"host://resize", "host://move"})
    EXPECT_EQ(std::count(resized["looked"].begin(), resized["looked"].end(), event), 0)
        << event << " was delivered: " << resized.dump();

  // The page does see the deliveries it asked for.
  focus_window(true);
  Json focused = report("focus");
  EXPECT_NE(std::count(focused["looked"].begin(), focused["looked"].end(), "host://focus"), 0)
      << focused.dump();
}

}  // namespace
}  // namespace qovra::e2e
