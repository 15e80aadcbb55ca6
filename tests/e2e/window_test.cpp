// Window queries and window events against the real window.

#include <algorithm>
#include <fstream>

#include "support/e2e_test.hpp"

namespace qovra::e2e {
namespace {

using WindowTest = E2eTest;

TEST_F(WindowTest, QueriesAnswerFromTheRealWindow) {
  launch("queries.html");
  Json r = report("queries");
  Rect area = x_->geometry(main_window());

  EXPECT_EQ(r["scaleFactor"]["ok"], 1);
  EXPECT_EQ(r["innerSize"]["ok"], (Json{{"width", 1280}, {"height", 800}}));
  EXPECT_EQ(r["innerPosition"]["ok"], (Json{{"x", area.x}, {"y", area.y}}));
  // No window manager draws a frame here, so the frame is the client area.
  EXPECT_EQ(r["outerPosition"]["ok"], (Json{{"x", area.x}, {"y", area.y}}));
  EXPECT_EQ(r["outerSize"]["ok"], (Json{{"width", 1280}, {"height", 800}}));
  for (const char* flag : {"isFullscreen", "isMinimized", "isMaximized"}) EXPECT_EQ(r[flag]["ok"], false) << flag;
  for (const char* flag : {"isDecorated", "isResizable", "isMaximizable", "isMinimizable", "isClosable", "isVisible"})
    EXPECT_EQ(r[flag]["ok"], true) << flag;
  EXPECT_TRUE(r["isFocused"]["ok"].is_boolean());
  EXPECT_EQ(r["title"]["ok"], "QovraChat");
  EXPECT_EQ(r["byLabel"]["ok"], "QovraChat");
  EXPECT_EQ(r["otherLabel"]["err"], "webview not found: invalid label or it was closed");

  const Json& screen = r["currentMonitor"]["ok"];
  ASSERT_TRUE(screen.is_object()) << r.dump();
  EXPECT_EQ(screen["size"], (Json{{"width", 1920}, {"height", 1080}}));
  EXPECT_EQ(screen["position"], (Json{{"x", 0}, {"y", 0}}));
  EXPECT_EQ(screen["scaleFactor"], 1);
  EXPECT_EQ(r["primaryMonitor"]["ok"], screen);
  EXPECT_EQ(r["availableMonitors"]["ok"], Json::array({screen}));
  EXPECT_EQ(r["theme"]["ok"], "light");
  EXPECT_EQ(r["darkScheme"], false);

  EXPECT_EQ(x_->class_name(main_window()), "ai.qovra.chat-desktop") << "matches the desktop file";
  auto icons = x_->icon_sizes(main_window());
  EXPECT_NE(std::find(icons.begin(), icons.end(), std::pair<unsigned long, unsigned long>(500, 500)), icons.end())
      << "the built-in 500 x 500 icon";
}

TEST_F(WindowTest, AtScaleTwoEveryAnswerIsInPhysicalPixels) {
  launch("queries.html", {{"GDK_SCALE", "2"}});
  Json r = report("queries");
  Rect area = x_->geometry(main_window());
  EXPECT_EQ(r["scaleFactor"]["ok"], 2);
  EXPECT_EQ(r["innerSize"]["ok"], (Json{{"width", 2560}, {"height", 1600}}));
  EXPECT_EQ(area.width, 2560);
  EXPECT_EQ(r["innerPosition"]["ok"], (Json{{"x", area.x}, {"y", area.y}}));
  const Json& screen = r["currentMonitor"]["ok"];
  EXPECT_EQ(screen["size"], (Json{{"width", 1920}, {"height", 1080}})) << "the whole screen, in device pixels";
  EXPECT_EQ(screen["scaleFactor"], 2);
}

TEST_F(WindowTest, ADarkDesktopReachesTheQueriesAndThePage) {
  std::filesystem::create_directories(config_home_ / "gtk-3.0");
  std::ofstream(config_home_ / "gtk-3.0" / "settings.ini") << "[Settings]\ngtk-application-prefer-dark-theme=1\n";
  launch("queries.html");
  Json r = report("queries");
  EXPECT_EQ(r["theme"]["ok"], "dark");
  EXPECT_EQ(r["darkScheme"], true) << "the page's prefers-color-scheme follows the desktop";
}

TEST_F(WindowTest, ResizeMoveAndFocusReachAListeningPage) {
  launch("events.html");
  report("listening");
  XWindowId window = main_window();

  x_->resize(window, 1000, 700);
  EXPECT_EQ(report("host://resize"), (Json{{"windowLabel", "main"}, {"payload", {{"width", 1000}, {"height", 700}}}}));
  x_->move(window, 120, 80);
  EXPECT_EQ(report("host://move"), (Json{{"windowLabel", "main"}, {"payload", {{"x", 120}, {"y", 80}}}}));

  // The window took focus when it was shown.
  x_->focus(x_->root());
  EXPECT_EQ(report("host://blur"), (Json{{"windowLabel", "main"}, {"payload", nullptr}}));
  x_->focus(window);
  EXPECT_EQ(report("host://focus"), (Json{{"windowLabel", "main"}, {"payload", nullptr}}));
}

TEST_F(WindowTest, NoEventScriptReachesAPageThatDoesNotListen) {
  launch("quiet.html");
  report("listening");
  XWindowId window = main_window();
  x_->resize(window, 1000, 700);
  x_->move(window, 40, 30);
  x_->focus(x_->root());
  Json resized = report("resized");
  for (const char* event : {"host://resize", "host://move"})
    EXPECT_EQ(std::count(resized["looked"].begin(), resized["looked"].end(), event), 0)
        << event << " was delivered: " << resized.dump();

  // The page does see the deliveries it asked for.
  x_->focus(window);
  Json focused = report("focus");
  EXPECT_NE(std::count(focused["looked"].begin(), focused["looked"].end(), "host://focus"), 0) << focused.dump();
}

}  // namespace
}  // namespace qovra::e2e
