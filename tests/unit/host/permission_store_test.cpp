/*
 * Checks that permission answers are stored per origin and kind and survive in a JSON file. A test
 * typically writes through one store and reads through a second one on the same path, so the
 * answer must have come from disk. The rest covers files that cannot be understood, entries to be
 * preserved, and a write that fails. load() returns a problem if there is one, so a false result
 * means success, whereas remember() is true on success.
 */
#include "host/permission_store.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

namespace qovra {
namespace {

namespace fs = std::filesystem;

class PermissionStoreTest : public ::testing::Test {
 protected:
  // The "profile" folder is only named here, not created, so a store's first write has to create
  // it.
  void SetUp() override {
    folder_ = testing::make_temp_dir("qovra-permissions");
    file_ = folder_ / "profile" / "permissions.json";
  }
  void TearDown() override { fs::remove_all(folder_); }

  // A set makes the comparison independent of the order in which the directory is listed, and an
  // unexpected leftover file shows up as an extra name.
  std::set<std::string> names(const fs::path& dir) const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir)) found.insert(entry.path().filename().string());
    return found;
  }
  // Binary mode keeps the bytes as they are, which the byte-for-byte comparison below depends on.
  static std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path folder_;
  fs::path file_;
};

TEST_F(PermissionStoreTest, AnswersSurviveARestartPerOriginAndKind) {
  PermissionStore store(file_);
  EXPECT_FALSE(store.load()) << "no file yet is no problem";
  // No answer is distinct from Deny: the result is empty until something was remembered for this
  // origin and kind.
  EXPECT_FALSE(store.decision("https://a.example", "microphone"));
  ASSERT_TRUE(store.remember("https://a.example", "microphone", PermissionDecision::Allow));
  ASSERT_TRUE(store.remember("https://a.example", "camera", PermissionDecision::Deny));
  ASSERT_TRUE(store.remember("https://b.example", "microphone", PermissionDecision::Deny));
  ASSERT_TRUE(store.remember("https://a.example", "camera", PermissionDecision::Allow));

  PermissionStore again(file_);
  EXPECT_FALSE(again.load());
  EXPECT_EQ(again.decision("https://a.example", "microphone"), PermissionDecision::Allow);
  EXPECT_EQ(again.decision("https://a.example", "camera"), PermissionDecision::Allow)
      << "the last answer counts";
  EXPECT_EQ(again.decision("https://b.example", "microphone"), PermissionDecision::Deny);
  EXPECT_FALSE(again.decision("https://b.example", "camera"));
  EXPECT_FALSE(again.decision("https://a.example:8443", "microphone")) << "another port is another origin";
  EXPECT_EQ(names(file_.parent_path()), std::set<std::string>{"permissions.json"})
      << "no temporary file left";
}

TEST_F(PermissionStoreTest, ACorruptFileIsKeptAsideReportedAndReplaced) {
  // These fail at different depths: JSON cut off midway, a list at the top, an "origins" that is
  // no object, an empty file, and bytes that are not text.
  const std::string broken[] = {"{\"origins\": {\"https://a.example\": ", "[]", "{\"origins\": 3}", "",
                                "\xff\xfe"};
  for (const auto& text : broken) {
    // Each round starts with an empty folder, since a file set aside in an earlier round would
    // upset the count of names below.
    fs::remove_all(file_.parent_path());
    fs::create_directories(file_.parent_path());
    // A neighbour that must survive the recovery. The unnamed streams close at the end of their
    // statements, so both files are complete before load() runs.
    std::ofstream(file_.parent_path() / "cookies.sqlite") << "cookies";
    std::ofstream(file_, std::ios::binary) << text;

    PermissionStore store(file_);
    auto problem = store.load();
    ASSERT_TRUE(problem) << text;
    EXPECT_NE(problem->describe().find("kept as"), std::string::npos) << problem->describe();
    EXPECT_FALSE(store.decision("https://a.example", "microphone"));
    auto left = names(file_.parent_path());
    // Two names mean the neighbour and the file set aside: the original was moved, not copied. It
    // also guarantees that the search below finds something.
    ASSERT_EQ(left.size(), 2u) << text;
    EXPECT_TRUE(left.contains("cookies.sqlite"));
    std::string aside =
        *std::find_if(left.begin(), left.end(), [](const auto& n) { return n != "cookies.sqlite"; });
    EXPECT_TRUE(aside.starts_with("permissions.json.corrupt-")) << aside;
    EXPECT_EQ(contents(file_.parent_path() / aside), text) << "the old answers stay on disk byte for byte";

    // The old path is free again, so the next answer creates a readable file there.
    ASSERT_TRUE(store.remember("https://a.example", "microphone", PermissionDecision::Allow));
    PermissionStore again(file_);
    EXPECT_FALSE(again.load());
    EXPECT_EQ(again.decision("https://a.example", "microphone"), PermissionDecision::Allow);
  }
}

TEST_F(PermissionStoreTest, WhatThisVersionDoesNotKnowIsWrittenBackUntouched) {
  fs::create_directories(file_.parent_path());
  std::ofstream(file_) << R"({"version": 2, "note": "newer", "origins": {
      "https://a.example": {"midi": "allow", "camera": "ask-each-time"}, "https://c.example": 7}})";
  PermissionStore store(file_);
  // A higher version number and unfamiliar values are not treated as corruption; the file stays in
  // place.
  ASSERT_FALSE(store.load());
  EXPECT_FALSE(store.decision("https://a.example", "camera")) << "an unknown answer asks again";
  EXPECT_FALSE(store.decision("https://c.example", "camera"));
  // The new answer is added to what was loaded, and the whole document is written out again. A
  // store that wrote only what it understands would lose the note, the "midi" answer and the odd
  // entries checked below.
  ASSERT_TRUE(store.remember("https://a.example", "microphone", PermissionDecision::Deny));

  auto written = nlohmann::json::parse(contents(file_));
  EXPECT_EQ(written["note"], "newer");
  EXPECT_EQ(written["origins"]["https://a.example"]["midi"], "allow");
  EXPECT_EQ(written["origins"]["https://a.example"]["camera"], "ask-each-time");
  EXPECT_EQ(written["origins"]["https://a.example"]["microphone"], "deny");
  EXPECT_EQ(written["origins"]["https://c.example"], 7);
}

TEST_F(PermissionStoreTest, AFailedWriteKeepsTheAnswerForThisRunAndTheOldFile) {
  PermissionStore store(file_);
  ASSERT_TRUE(store.remember("https://a.example", "camera", PermissionDecision::Allow));
  std::string before = contents(file_);
  // A folder where the new file should go: the final rename cannot happen.
  PermissionStore blocked(file_.parent_path() / "taken");
  // "taken" is the very path this store writes to. The folder inside keeps it from being empty, so
  // it cannot simply be replaced by a file.
  fs::create_directories(file_.parent_path() / "taken" / "inside");
  auto written = blocked.remember("https://a.example", "microphone", PermissionDecision::Allow);
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().describe().find("cannot be saved"), std::string::npos)
      << written.error().describe();
  // The answer is held in memory although saving failed, so the user's choice still applies until
  // the store goes away.
  EXPECT_EQ(blocked.decision("https://a.example", "microphone"), PermissionDecision::Allow);
  EXPECT_EQ(contents(file_), before);
  // The failed attempt must also clean up: a temporary file left behind would appear here as a
  // third name.
  EXPECT_EQ(names(file_.parent_path()), (std::set<std::string>{"permissions.json", "taken"}));
}

}  // namespace
}  // namespace qovra
