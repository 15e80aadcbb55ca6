/*
 * Tests the window command reader and the mapping from refused names to capabilities, without
 * running a task. The reader either accepts a message or returns an error text, and the router
 * later turns an unknown name into a refusal. Accordingly the second test expects unknown names to
 * be reported as such, and the third checks refuse_window_command(), which gives the refusal for a
 * bare name. Window creation is the exception: the reader refuses it itself.
 */
#include <gtest/gtest.h>

#include "bridge/refusal.hpp"
#include "commands/window/window_module.hpp"

namespace qovra {
namespace {

// The reader lists the accepted queries in this order, and the errors for unknown query types
// quote the whole list, so a new query has to be added here too.
const std::string kQueryNames =
    "`scaleFactor`, `innerPosition`, `outerPosition`, `innerSize`, `outerSize`, `isFullscreen`, "
    "`isMinimized`, `isMaximized`, `isFocused`, `isDecorated`, `isResizable`, `isMaximizable`, "
    "`isMinimizable`, `isClosable`, `isVisible`, `title`, `currentMonitor`, `primaryMonitor`, "
    "`availableMonitors`, `theme`";

struct ReadCase {
  const char* message;
  std::string error;
};

TEST(WindowReader, AcceptsEveryQueryInEitherFieldOrder) {
  // Null and empty labels, a null payload and unknown members are accepted. "cmd" occurs at two
  // levels: the outer one names the command and the inner one holds the query object.
  const char* accepted[] = {
      R"({"cmd":"manage","data":{"cmd":{"type":"innerSize"}}})",
      R"({"data":{"cmd":{"type":"title"},"label":"main"},"cmd":"manage"})",
      R"({"cmd":"manage","data":{"label":null,"cmd":{"type":"theme","payload":null}},"other":1})",
      R"({"cmd":"manage","data":{"label":"","cmd":{"payload":null,"type":"availableMonitors"},"x":[]}})",
  };
  // Success here means that a task was made; whether a window has the label is left to running it.
  for (const char* message : accepted) EXPECT_TRUE(read_window_command(Json::parse(message))) << message;
}

TEST(WindowReader, RefusesCreationAndReportsUnknownNamesAndBadShapes) {
  // The same missing field text can come from either level: a message with just "data" lacks the
  // outer "cmd", and a manage call with just a label lacks the inner one. A label of 7 is reported
  // for the known query "title" but not for "SetTitle", because the type name is checked first.
  const ReadCase cases[] = {
      // Creation is refused without looking at the options.
      {R"({"cmd":"createWebview","data":{}})", allowlist_refusal("window > create")},
      {R"({"data":"anything","cmd":"createWebview"})", allowlist_refusal("window > create")},
      // Unknown names are reported for the router to map; a setter is
      // reported before its label or payload is looked at.
      {R"({"cmd":"manage","data":{"label":"other","cmd":{"type":"setTitle","payload":"x"}}})",
       "unknown variant `setTitle`, expected one of " + kQueryNames},
      {R"({"cmd":"manage","data":{"label":7,"cmd":{"type":"SetTitle"}}})",
       "unknown variant `SetTitle`, expected one of " + kQueryNames},
      {R"({"cmd":"manage","data":{"cmd":{"type":"Window"}}})",
       "unknown variant `Window`, expected one of " + kQueryNames},
      {R"({"cmd":"destroy"})", "unknown variant `destroy`, expected one of `manage`, `createWebview`"},
      // The reader's own messages.
      {R"({"cmd":"manage"})", "missing field `data`"},
      {R"({"data":{}})", "missing field `cmd`"},
      {R"({"cmd":"manage","data":{"label":"main"}})", "missing field `cmd`"},
      {R"({"cmd":"manage","data":{"cmd":{"payload":null}}})", "missing field `type`"},
      {R"({"cmd":"manage","data":{"cmd":{"type":"title","payload":{}}}})",
       "invalid type: map, expected no payload"},
      {R"({"cmd":"manage","data":{"cmd":{"type":"title","payload":false}}})",
       "invalid type: boolean `false`, expected no payload"},
      {R"({"cmd":"manage","data":{"label":7,"cmd":{"type":"title"}}})",
       "invalid type: integer `7`, expected a string"},
      {R"({"cmd":"manage","data":[]})", "invalid type: sequence, expected the manage arguments"},
      {R"({"cmd":"manage","data":{"cmd":"title"}})",
       R"(invalid type: string "title", expected a window query)"},
      {R"({"cmd":["manage"],"data":{}})", "invalid type: sequence, expected a variant name"},
      {"null", "invalid type: null, expected a window command object"},
  };
  for (const auto& c : cases) {
    auto read = read_window_command(Json::parse(c.message));
    ASSERT_FALSE(read) << c.message;
    EXPECT_EQ(read.error(), c.error) << c.message;
  }
}

TEST(WindowRefusal, MapsEachUnknownNameToItsCapability) {
  // Names are matched whole and by exact case: "setTitle" gives its own capability, while
  // "SetTitle" and "setTitle" with a trailing space fall back to "window". Both spellings of the
  // maximize toggle name two capabilities in one refusal, and the devtools toggle names one that
  // does not start with "window".
  const std::pair<const char*, const char*> cases[] = {
      {"center", "window > center"},
      {"requestUserAttention", "window > requestUserAttention"},
      {"setResizable", "window > setResizable"},
      {"setTitle", "window > setTitle"},
      {"maximize", "window > maximize"},
      {"unmaximize", "window > unmaximize"},
      {"toggleMaximize", "window > maximize and window > unmaximize"},
      {"__toggleMaximize", "window > maximize and window > unmaximize"},
      {"minimize", "window > minimize"},
      {"unminimize", "window > unminimize"},
      {"show", "window > show"},
      {"hide", "window > hide"},
      {"close", "window > close"},
      {"setDecorations", "window > setDecorations"},
      {"setAlwaysOnTop", "window > setAlwaysOnTop"},
      {"setContentProtected", "window > setContentProtected"},
      {"setSize", "window > setSize"},
      {"setMinSize", "window > setMinSize"},
      {"setMaxSize", "window > setMaxSize"},
      {"setPosition", "window > setPosition"},
      {"setFullscreen", "window > setFullscreen"},
      {"setIcon", "window > setIcon"},
      {"setSkipTaskbar", "window > setSkipTaskbar"},
      {"setCursorGrab", "window > setCursorGrab"},
      {"setCursorVisible", "window > setCursorVisible"},
      {"setCursorIcon", "window > setCursorIcon"},
      {"setCursorPosition", "window > setCursorPosition"},
      {"setIgnoreCursorEvents", "window > setIgnoreCursorEvents"},
      {"startDragging", "window > startDragging"},
      {"print", "window > print"},
      {"__toggleDevtools", "devtools"},
      // Everything else, including near misses, needs the whole capability.
      {"setFocus", "window"},
      {"setMaximizable", "window"},
      {"setMinimizable", "window"},
      {"setClosable", "window"},
      {"SetTitle", "window"},
      {"settitle", "window"},
      {"setTitle ", "window"},
      {"destroy", "window"},
      {"", "window"},
  };
  for (const auto& [name, capability] : cases)
    EXPECT_EQ(refuse_window_command(name), allowlist_refusal(capability)) << name;
}

}  // namespace
}  // namespace qovra
