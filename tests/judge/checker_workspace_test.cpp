// The checker's workspace: files kept from test to test are written over to
// exactly the new bytes, and whatever is done to them between tests makes
// them unfit for reuse, never a write outside the directory.
#include "checker_workspace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using testing_support::scratch_directory;

// A workspace in a directory of its own, with the directory's entries at hand.
class Workspace : public testing::Test {
 protected:
  void SetUp() override {
    descriptor_ = open(room_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(descriptor_, 0);
    workspace_.use(descriptor_, room_.path());
  }
  void TearDown() override {
    workspace_.forget();
    close(descriptor_);
  }

  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(room_.path()))
      names.insert(entry.path().filename().string());
    return names;
  }

  scratch_directory room_;
  scratch_directory outside_;
  judge::checker_workspace workspace_;
  int descriptor_ = -1;
};

TEST_F(Workspace, KeptFilesAreWrittenOverToExactlyTheNextTestsBytes) {
  judge::checker_inputs first{"a long problem input\r\n", "a long reference\r\n",
                              std::string_view("a long answer\r\n")};
  ASSERT_EQ(workspace_.place(1, first).error, "");
  ASSERT_TRUE(workspace_.intact());

  judge::checker_inputs second{"short\r\n", "ref\r\n", std::string_view("ans\n")};
  judge::checker_workspace::placed placed = workspace_.place(2, second);
  ASSERT_EQ(placed.error, "");
  EXPECT_TRUE(placed.answer_placed);
  EXPECT_TRUE(placed.lone_line_feeds);
  EXPECT_EQ(entries(), (std::set<std::string>{"KORLANE.IN", "KORLANE.OUT", "KORLANE2.OUT"}));
  EXPECT_EQ(room_.read("KORLANE.IN"), "short\r\n");
  EXPECT_EQ(room_.read("KORLANE2.OUT"), "ref\r\n");
  EXPECT_EQ(room_.read("KORLANE.OUT"), "ans\n");
  EXPECT_TRUE(workspace_.intact());

  // No answer: the checker must find none.
  ASSERT_EQ(workspace_.place(3, {"in\r\n", "ref\r\n", {}}).error, "");
  EXPECT_EQ(entries(), (std::set<std::string>{"KORLANE.IN", "KORLANE3.OUT"}));
  EXPECT_TRUE(workspace_.intact());

  // A contestant's file is copied; emptying it leaves the entry with no byte.
  outside_.write("korlane.out", "from a file\r\n");
  placed = workspace_.place(4, {"in\r\n", "ref\r\n", outside_.path() / "korlane.out"});
  ASSERT_EQ(placed.error, "");
  EXPECT_FALSE(placed.lone_line_feeds);
  EXPECT_EQ(room_.read("KORLANE.OUT"), "from a file\r\n");
  EXPECT_EQ(workspace_.empty_answer(), "");
  EXPECT_EQ(room_.read("KORLANE.OUT"), "");
  EXPECT_TRUE(workspace_.intact());
}

TEST_F(Workspace, AnythingDoneToTheKeptFilesMakesThemUnfitAndNothingOutsideIsWritten) {
  struct row {
    const char* name;
    std::function<void(const fs::path& room, const fs::path& outside)> tamper;
  };
  const row rows[] = {
      {"an entry added", [](const fs::path& room, const fs::path&) {
         close(open((room / "log.txt").c_str(), O_WRONLY | O_CREAT, 0644));
       }},
      {"a file removed", [](const fs::path& room, const fs::path&) {
         fs::remove(room / "KORLANE.IN");
       }},
      {"a file replaced by a link outside",
       [](const fs::path& room, const fs::path& outside) {
         fs::remove(room / "KORLANE.OUT");
         fs::create_symlink(outside / "precious", room / "KORLANE.OUT");
       }},
      {"a file replaced by the reference's second name",
       [](const fs::path& room, const fs::path&) {
         fs::remove(room / "KORLANE.OUT");
         fs::create_hard_link(room / "KORLANE1.OUT", room / "KORLANE.OUT");
       }},
      {"a file given a second name outside",
       [](const fs::path& room, const fs::path& outside) {
         fs::create_hard_link(room / "KORLANE.IN", outside / "second");
       }},
      {"a file's mode changed", [](const fs::path& room, const fs::path&) {
         chmod((room / "KORLANE.IN").c_str(), 0600);
       }},
      {"a file grown", [](const fs::path& room, const fs::path&) {
         int file = open((room / "KORLANE1.OUT").c_str(), O_WRONLY | O_APPEND);
         EXPECT_EQ(write(file, "x", 1), 1);
         close(file);
       }},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.name);
    fs::remove_all(room_.path());
    fs::create_directory(room_.path());
    close(descriptor_);
    descriptor_ = open(room_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    workspace_.use(descriptor_, room_.path());
    outside_.write("precious", "keep me");
    ASSERT_EQ(workspace_.place(1, {"in\r\n", "ref\r\n", std::string_view("ans\r\n")}).error, "");

    each.tamper(room_.path(), outside_.path());
    EXPECT_FALSE(workspace_.intact());
    // Even used as it is, the workspace writes only the files it made.
    workspace_.place(1, {"IN\r\n", "REF\r\n", std::string_view("ANS\r\n")});
    EXPECT_EQ(outside_.read("precious"), "keep me");
    fs::remove(outside_.path() / "second");
  }
}

}  // namespace
