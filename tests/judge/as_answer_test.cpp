// `judge as-answer` as rows of the whole-program driver: the solver's
// output file rewritten in the checker's answer layout, and the program's
// own failures passed on.
#include <gtest/gtest.h>

#include "program_case.h"
#include "task_fixtures.h"

namespace {

using testing_support::program_case;

TEST(JudgeAsAnswer, RewritesTheSolversOutputInTheAnswerLayout) {
  const std::string solver = SOLVER_BINARY;
  testing_support::run_cases(
      JUDGE_BINARY,
      {
          program_case{.name = "the worked example",
                       .arguments = {"as-answer", "--", solver},
                       .files = {{"korlane.in", task_fixtures::worked_example}},
                       .files_after = {{"korlane.out", "3\r\nAsh 10\r\nCedar 25\r\nFir 30\r\n65\r\n"}}},
          // The answer keeps the listing even where no reference could be
          // made of it: Elm found twice, its salary marker added to the total.
          program_case{.name = "a repeated find",
                       .arguments = {"as-answer", "--", solver},
                       .files = {{"korlane.in", "10000\r\n2\r\nOak 3000\r\nElm 2500\r\n0 0\r\n"}},
                       .files_after = {{"korlane.out", "2\r\nElm 2500\r\nElm 2500\r\n4500\r\n"}}},
          program_case{.name = "the program's own exit status",
                       .arguments = {"as-answer", "--", "/bin/sh", "-c", "exit 3"},
                       .files = {{"korlane.in", task_fixtures::worked_example}},
                       .exit_status = 3},
          program_case{.name = "no output file written",
                       .arguments = {"as-answer", "--", "/bin/sh", "-c", "exit 0"},
                       .files = {{"korlane.in", task_fixtures::worked_example}},
                       .exit_status = 1},
          program_case{.name = "no program", .arguments = {"as-answer"}, .exit_status = 2},
          program_case{.name = "no --", .arguments = {"as-answer", solver}, .exit_status = 2},
      });
}

}  // namespace
