// The checker's workspace: files kept from test to test are written over to
// exactly the new bytes, and whatever is done to them between tests gets the
// next test a fresh directory, never a write outside it.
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
#include "scratch_tests.h"

namespace {

namespace fs = std::filesystem;
using testing_support::scratch_directory;

// A workspace in a directory of its own, with the directory's entries at hand.
class Workspace : public testing::Test {
 protected:
  // Gives the workspace one directory in two forms, an open descriptor and a path. O_DIRECTORY
  // makes open() fail on anything but a directory, and the ASSERT ends the test before use() could
  // see a negative descriptor.
  void SetUp() override {
    descriptor_ = open(room_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(descriptor_, 0);
    workspace_.use(descriptor_, room_.path());
  }
  // forget() runs while the descriptor is still open. The fixture opened the descriptor, so the
  // fixture closes it.
  void TearDown() override {
    workspace_.forget();
    close(descriptor_);
  }

  // A set, because directory_iterator gives the names in no fixed order and the tests compare them
  // as a whole.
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
  // Each text here is longer than the one that replaces it, so a file not cut to its new length
  // would show old bytes: "a long answer\r\n" has 15 bytes, "ans\n" only 4.
  judge::checker_inputs first{"a long problem input\r\n", "a long reference\r\n",
                              std::string_view("a long answer\r\n")};
  ASSERT_TRUE(workspace_.place(1, first));

  judge::checker_inputs second{"short\r\n", "ref\r\n", std::string_view("ans\n"),
                               judge::line_ends::as_written};
  judge::expected<judge::checker_workspace::placed> placed = workspace_.place(2, second);
  ASSERT_TRUE(placed);
  EXPECT_TRUE(placed->answer_placed);
  EXPECT_TRUE(placed->lone_line_feeds);
  // The reference's name carries the test's number, so KORLANE1.OUT must be gone once KORLANE2.OUT
  // is there. The input and the answer keep their names.
  EXPECT_EQ(entries(), (std::set<std::string>{"KORLANE.IN", "KORLANE.OUT", "KORLANE2.OUT"}));
  EXPECT_EQ(room_.read("KORLANE.IN"), "short\r\n");
  EXPECT_EQ(room_.read("KORLANE2.OUT"), "ref\r\n");
  EXPECT_EQ(room_.read("KORLANE.OUT"), "ans\n");

  // By default each lone LF is placed as CR LF.
  placed = workspace_.place(2, {"short\r\n", "ref\r\n", std::string_view("a\nb\r\nc\rd\n")});
  // The flag describes the bytes placed, not those given: both lone LFs became CR LF, so none is
  // left. The CR LF after b is not doubled, and the CR between c and d stays.
  EXPECT_FALSE(placed->lone_line_feeds);
  EXPECT_EQ(room_.read("KORLANE.OUT"), "a\r\nb\r\nc\rd\r\n");
  outside_.write("lf.out", "x\ny\n");
  placed = workspace_.place(2, {"short\r\n", "ref\r\n", outside_.path() / "lf.out"});
  EXPECT_EQ(room_.read("KORLANE.OUT"), "x\r\ny\r\n");
  placed = workspace_.place(2, {"short\r\n", "ref\r\n", outside_.path() / "lf.out",
                                judge::line_ends::as_written});
  EXPECT_TRUE(placed->lone_line_feeds);
  EXPECT_EQ(room_.read("KORLANE.OUT"), "x\ny\n");

  // No answer: the checker must find none.
  ASSERT_TRUE(workspace_.place(3, {"in\r\n", "ref\r\n", {}}));
  // The earlier answer has to be removed, not just left unwritten, or the checker would judge test
  // 2's answer as test 3's.
  EXPECT_EQ(entries(), (std::set<std::string>{"KORLANE.IN", "KORLANE3.OUT"}));

  // A contestant's file is copied; emptying it leaves the entry with no byte.
  outside_.write("korlane.out", "from a file\r\n");
  placed = workspace_.place(4, {"in\r\n", "ref\r\n", outside_.path() / "korlane.out"});
  ASSERT_TRUE(placed);
  EXPECT_FALSE(placed->lone_line_feeds);
  EXPECT_EQ(room_.read("KORLANE.OUT"), "from a file\r\n");
  EXPECT_TRUE(workspace_.empty_answer());
  EXPECT_EQ(room_.read("KORLANE.OUT"), "");
}

// Where no program runs, a job's checker directory keeps its files from test
// to test, as long as nothing touched them.
class KeptCheckerFiles : public testing::Test {
 protected:
  // Scratch spaces made during the test land in temporary_, which lets the test see whether one
  // was left behind.
  void SetUp() override { setenv("TMPDIR", temporary_.path().c_str(), 1); }
  void TearDown() override { unsetenv("TMPDIR"); }

  scratch_directory temporary_;
  scratch_directory outside_;
};

TEST_F(KeptCheckerFiles, AnythingDoneToThemGetsAFreshDirectoryAndNothingOutsideIsWritten) {
  // tamper gets the checker's directory and a directory outside the scratch space; kept says
  // whether the next test should get the same checker's directory back.
  struct row {
    const char* name;
    std::function<void(const fs::path& room, const fs::path& outside)> tamper;
    bool kept;
  };
  const row rows[] = {
      {"nothing done", [](const fs::path&, const fs::path&) {}, true},
      {"an entry added",
       [](const fs::path& room, const fs::path&) {
         close(open((room / "log.txt").c_str(), O_WRONLY | O_CREAT, 0644));
       },
       false},
      {"a file removed",
       [](const fs::path& room, const fs::path&) { fs::remove(room / "KORLANE.IN"); }, false},
      {"a file replaced by a link outside",
       [](const fs::path& room, const fs::path& outside) {
         // Writing through this link would change precious, which is read again after each row.
         fs::remove(room / "KORLANE.OUT");
         fs::create_symlink(outside / "precious", room / "KORLANE.OUT");
       },
       false},
      {"a file replaced by the reference's second name",
       [](const fs::path& room, const fs::path&) {
         // The entry names stay as they were, but two of them now share one file: writing the
         // answer would also overwrite the reference.
         fs::remove(room / "KORLANE.OUT");
         fs::create_hard_link(room / "KORLANE1.OUT", room / "KORLANE.OUT");
       },
       false},
      {"a file given a second name outside",
       [](const fs::path& room, const fs::path& outside) {
         // Inside the room only the link count changes, yet writing this file in place would
         // change the one outside.
         fs::create_hard_link(room / "KORLANE.IN", outside / "second");
       },
       false},
      {"a file's mode changed",
       [](const fs::path& room, const fs::path&) { chmod((room / "KORLANE.IN").c_str(), 0600); },
       false},
      {"a file grown",
       [](const fs::path& room, const fs::path&) {
         int file = open((room / "KORLANE1.OUT").c_str(), O_WRONLY | O_APPEND);
         EXPECT_EQ(write(file, "x", 1), 1);
         close(file);
       },
       false},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.name);
    outside_.write("precious", "keep me");
    {
      // The inner block ends both objects before the checks on the temporary directory.
      // directories is declared after space, so it is destroyed first, while the space it was
      // built on still exists.
      judge::scratch_space space;
      ASSERT_TRUE(space.made());
      judge::test_directories directories(space, false);
      judge::checker_workspace* first = *directories.checker_directory(1);
      ASSERT_NE(first, nullptr);
      ASSERT_TRUE(first->place(1, {"in\r\n", "ref\r\n", std::string_view("ans\r\n")}));
      // A copy of the path, taken before the next checker_directory() call, which may replace the
      // directory.
      fs::path room = first->path();
      directories.finish_test();
      each.tamper(room, outside_.path());

      judge::checker_workspace* next = *directories.checker_directory(2);
      ASSERT_NE(next, nullptr);
      EXPECT_EQ(next->path() == room, each.kept);
      EXPECT_EQ(fs::exists(room), each.kept);
      ASSERT_TRUE(next->place(2, {"IN\r\n", "REF\r\n", std::string_view("ANS\r\n")}));
      // Kept or fresh, the directory must show the checker test 2's three files alone, with no
      // KORLANE1.OUT or log.txt.
      std::set<std::string> names;
      for (const fs::directory_entry& entry : fs::directory_iterator(next->path()))
        names.insert(entry.path().filename().string());
      EXPECT_EQ(names, (std::set<std::string>{"KORLANE.IN", "KORLANE.OUT", "KORLANE2.OUT"}));
      directories.finish_test();
    }
    EXPECT_EQ(outside_.read("precious"), "keep me");
    EXPECT_TRUE(fs::is_empty(temporary_.path()));
    // One row makes this name; after the others remove() finds nothing and returns false without
    // throwing.
    fs::remove(outside_.path() / "second");
  }
}

}  // namespace
