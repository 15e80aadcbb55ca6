// A download's files on a real file system: its own hidden partial file,
// and a final name that never replaces anything already there.

#include "host/gtk/download_files.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace qovra::gtk {
namespace {

namespace fs = std::filesystem;

// Each test works in a new temporary folder of its own, so the names one test takes cannot shift
// the numbers another expects.
class DownloadFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so the string must be writable and afterwards holds
    // the path of the folder it made.
    std::string pattern = (fs::temp_directory_path() / "qovra-downloads-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Stands in for a finished download. The temporary stream closes at the end of its statement, so
  // the text is in the file before a caller publishes it.
  fs::path part_with(const std::string& name, const std::string& text) {
    auto part = create_part_file(folder_, name);
    EXPECT_TRUE(part) << part.error().describe();
    std::ofstream(*part) << text;
    return *part;
  }
  static std::string contents(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path folder_;
};

TEST_F(DownloadFilesTest, EachPartialFileIsNewHiddenAndEmpty) {
  auto first = create_part_file(folder_, "report.txt");
  auto second = create_part_file(folder_, "report.txt");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  for (const fs::path& part : {*first, *second}) {
    EXPECT_EQ(part.parent_path(), folder_);
    EXPECT_TRUE(part.filename().string().starts_with(".report.txt.")) << part;
    EXPECT_EQ(part.extension(), ".part");
    EXPECT_EQ(fs::file_size(part), 0u);
  }
  // A folder that does not exist is reported as an error.
  EXPECT_FALSE(create_part_file(folder_ / "missing", "report.txt")) << "no folder, no file";
}

TEST_F(DownloadFilesTest, PublishingTakesTheFirstFreeNumberAndReplacesNothing) {
  std::ofstream(folder_ / "report.txt") << "mine";
  // A link to nowhere still holds its name.
  fs::create_symlink(folder_ / "nowhere", folder_ / "report (1).txt");
  // A directory holds its name as well, so with the plain name, 1 and 2 all taken, the first free
  // number is 3.
  fs::create_directory(folder_ / "report (2).txt");

  fs::path part = part_with("report.txt", "first download");
  auto saved = publish_part_file(part, "report.txt");
  ASSERT_TRUE(saved) << saved.error().describe();
  EXPECT_EQ(*saved, folder_ / "report (3).txt");
  EXPECT_EQ(contents(*saved), "first download");
  EXPECT_FALSE(fs::exists(part));

  // The first download now holds 3, so the same wanted name moves on to 4.
  auto again = publish_part_file(part_with("report.txt", "second"), "report.txt");
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, folder_ / "report (4).txt");

  EXPECT_EQ(contents(folder_ / "report.txt"), "mine");
  // is_symlink looks at the link itself; exists would follow it to the absent target and return
  // false.
  EXPECT_TRUE(fs::is_symlink(folder_ / "report (1).txt"));
  EXPECT_TRUE(fs::is_directory(folder_ / "report (2).txt"));

  // With nothing in the way the name is used as it is, without a number.
  auto free_name = publish_part_file(part_with("notes", "x"), "notes");
  ASSERT_TRUE(free_name);
  EXPECT_EQ(*free_name, folder_ / "notes");
}

TEST_F(DownloadFilesTest, APartialFileThatIsGoneCannotBePublishedAndDiscardingItIsHarmless) {
  fs::path part = part_with("report.txt", "half");
  discard_part_file(part);
  EXPECT_FALSE(fs::exists(part));
  // The second discard finds no file and must return quietly.
  discard_part_file(part);
  auto saved = publish_part_file(part, "report.txt");
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().describe().find("No such file or directory (os error 2)"), std::string::npos)
      << saved.error().describe();
  // A failed publish must not leave an empty file holding the final name.
  EXPECT_FALSE(fs::exists(folder_ / "report.txt"));
}

}  // namespace
}  // namespace qovra::gtk
