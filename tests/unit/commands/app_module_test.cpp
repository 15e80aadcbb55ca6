/*
 * Runs JSON messages through the app and notification readers directly, with no router between. A
 * reader yields either a task or an error text; call() runs the task on a shared fixture and folds
 * both outcomes into one result. The first two tests check the answers of commands that are
 * carried out, and the last checks messages that are turned down. Since running a task yields a
 * value, a returned error can only have come from reading.
 */
#include "commands/app/app_module.hpp"

#include <gtest/gtest.h>

#include "bridge/refusal.hpp"
#include "call_fixture.hpp"

namespace qovra {
namespace {

using testing::CallFixture;

struct Answered {
  const char* message;
  Json value;
};

// Reads `text` with `reader` and runs the task; the reading error otherwise.
Expected<Json, std::string> call(ReadResult (*reader)(const Json&), const char* text) {
  // Built on the first call and shared by the later ones, whichever test makes them, so state left
  // behind by one command would be seen by the cases after it.
  static CallFixture fixture;
  auto task = reader(Json::parse(text));
  if (!task) return Unexpected(task.error());
  auto value = fixture.run(*task);
  EXPECT_TRUE(value.has_value()) << "the fixed commands never fail";
  return *value;
}

TEST(AppModule, AnswersTheApplicationFacts) {
  // Besides the plain messages, the table checks that an extra member is ignored and that "cmd"
  // need not come first.
  const Answered cases[] = {
      {R"({"cmd":"getAppVersion"})", "1.0.1"},
      {R"({"cmd":"getAppName"})", "QovraChat"},
      {R"({"cmd":"getHostVersion"})", "1.6.1"},
      {R"({"cmd":"getAppName","extra":[1,2]})", "QovraChat"},
      {R"({"extra":null,"cmd":"getHostVersion"})", "1.6.1"},
  };
  for (const auto& c : cases) {
    auto answer = call(read_app_command, c.message);
    ASSERT_TRUE(answer.has_value()) << c.message << ": " << answer.error();
    EXPECT_EQ(*answer, c.value) << c.message;
  }
}

TEST(NotificationModule, PermissionIsAlwaysDenied) {
  auto requested = call(read_notification_command, R"({"cmd":"requestNotificationPermission"})");
  ASSERT_TRUE(requested.has_value());
  // dump() gives the serialized JSON, so the string answer carries its quotes while the boolean
  // below has none.
  EXPECT_EQ(requested->dump(), R"("denied")");
  auto granted = call(read_notification_command, R"({"cmd":"isNotificationPermissionGranted"})");
  ASSERT_TRUE(granted.has_value());
  EXPECT_EQ(granted->dump(), "false");
}

struct Refused {
  ReadResult (*reader)(const Json&);
  const char* message;
  std::string text;
};

TEST(AppAndNotificationModules, RefuseWhileReadingWithExactTexts) {
  // The names stand in the order in which the reader lists them. The comparison covers the whole
  // text, so a reordered or added command changes the expected string.
  const std::string app_names = "`getAppVersion`, `getAppName`, `getHostVersion`, `show`, `hide`";
  const std::string notification_names =
      "`notification`, `requestNotificationPermission`, `isNotificationPermissionGranted`";
  const Refused cases[] = {
      {read_app_command, R"({"cmd":"show","anything":true})", allowlist_refusal("app > show")},
      {read_app_command, R"({"cmd":"hide"})", allowlist_refusal("app > hide")},
      {read_notification_command, R"({"cmd":"notification"})", allowlist_refusal("notification > all")},
      {read_notification_command, R"({"cmd":"notification","options":{"title":"x","body":"y"}})",
       allowlist_refusal("notification > all")},
      // Command names are matched exactly.
      {read_app_command, R"({"cmd":"getappversion"})",
       "unknown variant `getappversion`, expected one of " + app_names},
      {read_app_command, R"({"cmd":"App"})", "unknown variant `App`, expected one of " + app_names},
      {read_notification_command, R"({"cmd":"show"})",
       "unknown variant `show`, expected one of " + notification_names},
      {read_app_command, R"({"command":"getAppName"})", "missing field `cmd`"},
      {read_app_command, R"({"cmd":5})", "invalid type: integer `5`, expected a variant name"},
      {read_notification_command, R"({"cmd":null})", "invalid type: null, expected a variant name"},
      {read_app_command, R"("getAppName")",
       R"(invalid type: string "getAppName", expected a command object)"},
  };
  for (const auto& c : cases) {
    auto answer = call(c.reader, c.message);
    ASSERT_FALSE(answer.has_value()) << c.message;
    EXPECT_EQ(answer.error(), c.text) << c.message;
  }
}

}  // namespace
}  // namespace qovra
