// Every subcommand of judge that works in a scratch space takes the one
// scratch space of the run: where none can be made it stops in one line
// before any work, and a stop at any moment leaves nothing in $TMPDIR.
#include <gtest/gtest.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "judge_command.h"
#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using testing_support::scratch_directory;

const fs::path example_set = fs::path(EXAMPLES_DIRECTORY) / "testset";

TEST(JudgeScratch, EveryCommandStopsInOneLineWhenNoScratchSpaceCanBeMade) {
  struct row {
    const char* command;
    std::vector<std::string> arguments;
  };
  const std::vector<row> rows = {
      {"lint", {example_set.string()}},
      {"reference", {example_set.string(), "--out", "references"}},
      {"export", {example_set.string(), "package"}},
      {"run", {example_set.string(), "--", "true"}},
      {"generate", {"tests"}},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.command);
    scratch_directory scratch;
    testing_support::judge_command command{{test.command}};
    command.arguments.insert(command.arguments.end(), test.arguments.begin(), test.arguments.end());
    command.temporary = "missing";
    command.temporary_missing = true;
    testing_support::judge_outcome result = testing_support::run_judge(scratch.path(), command);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.standard_error,
              "judge " + std::string(test.command) + ": cannot make a scratch directory in " +
                  (scratch.path() / "missing").string() + ": No such file or directory\n");
    EXPECT_FALSE(fs::exists(scratch.path() / "references"));
    EXPECT_FALSE(fs::exists(scratch.path() / "package"));
    EXPECT_FALSE(fs::exists(scratch.path() / "tests"));
  }
}

TEST(JudgeScratch, AStopDuringALongCommandLeavesNothingInTheTemporaryDirectory) {
  // A test set large enough that the signal comes while the command works.
  scratch_directory scratch;
  const fs::path set = scratch.path() / "set";
  fs::create_directory(set);
  for (int test = 1; test <= 3000; ++test) {
    fs::copy_file(example_set / "1.in", set / (std::to_string(test) + ".in"));
    fs::copy_file(example_set / "1.ans", set / (std::to_string(test) + ".ans"));
  }
  // judge has its own $TMPDIR and gets SIGTERM once its scratch space holds
  // a test's directory.
  const std::vector<std::vector<std::string>> commands = {
      {"lint", set.string()},
      {"reference", set.string(), "--out", (scratch.path() / "references").string()},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0]);
    const fs::path temporary = scratch.path() / ("tmp-" + command[0]);
    testing_support::judge_outcome result = testing_support::run_judge(
        scratch.path(), {.arguments = command,
                         .temporary = temporary.filename().string(),
                         .interrupt = testing_support::judge_interrupt{
                             .signal = SIGTERM, .once_scratch_in_use = true}});
    EXPECT_EQ(result.exit_status, 130);
    EXPECT_TRUE(fs::is_empty(temporary));
  }
  EXPECT_FALSE(fs::exists(scratch.path() / "references")) << "a stopped reference writes nothing";
}

}  // namespace
