// `judge as-answer` as rows of the judge driver: the solver's output file
// rewritten in the checker's answer layout, and the program's own failures
// passed on.
#include <gtest/gtest.h>

#include "judge_command.h"
#include "scratch_directory.h"
#include "task_fixtures.h"

namespace {

using testing_support::file_tree;

TEST(JudgeAsAnswer, RewritesTheSolversOutputInTheAnswerLayout) {
  const std::string solver = SOLVER_BINARY;
  struct row {
    const char* name;
    std::vector<std::string> arguments;
    file_tree files = {};  // placed before the run
    int exit_status = 0;
    // The entries that differ afterwards from what was placed; nothing else
    // may appear.
    file_tree files_after = {};
  };
  const row rows[] = {
      {.name = "the worked example",
       .arguments = {"as-answer", "--", solver},
       .files = {{"korlane.in", task_fixtures::worked_example}},
       .files_after = {{"korlane.out", "3\r\nAsh 10\r\nCedar 25\r\nFir 30\r\n65\r\n"}}},
      // The answer keeps the listing even where no reference could be
      // made of it: Elm found twice, its salary marker added to the total.
      {.name = "a repeated find",
       .arguments = {"as-answer", "--", solver},
       .files = {{"korlane.in", "10000\r\n2\r\nOak 3000\r\nElm 2500\r\n0 0\r\n"}},
       .files_after = {{"korlane.out", "2\r\nElm 2500\r\nElm 2500\r\n4500\r\n"}}},
      {.name = "the program's own exit status",
       .arguments = {"as-answer", "--", "/bin/sh", "-c", "exit 3"},
       .files = {{"korlane.in", task_fixtures::worked_example}},
       .exit_status = 3},
      {.name = "no output file written",
       .arguments = {"as-answer", "--", "/bin/sh", "-c", "exit 0"},
       .files = {{"korlane.in", task_fixtures::worked_example}},
       .exit_status = 1},
      {.name = "no program", .arguments = {"as-answer"}, .exit_status = 2},
      {.name = "no --", .arguments = {"as-answer", solver}, .exit_status = 2},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    testing_support::scratch_directory directory;
    testing_support::judge_outcome result = testing_support::run_judge(
        directory.path(), {.arguments = test.arguments, .files = test.files});
    EXPECT_EQ(result.exit_status, test.exit_status) << result.standard_error;
    EXPECT_EQ(result.standard_output, "");
    EXPECT_FALSE(result.scratch_left);
    file_tree found = testing_support::entries_below(directory.path());
    found.erase("tmp");  // judge's $TMPDIR, found empty above
    testing_support::expect_entries(test.files, test.files_after, found);
  }
}

}  // namespace
