// `judge stress` as organisers run it: for each of five plausible wrong
// stdin/stdout solutions, written apart from the solver, it finds a failing
// test, shrinks it to a small one and writes it; the test is lint-clean,
// rejects the wrong solution and accepts a correct one. A correct solution
// passes for the whole time, and a seed finds the same test however many
// jobs run. Each run takes few jobs: the suite runs many tests at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "judge_command.h"
#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using testing_support::files_in;
using testing_support::scratch_directory;

const std::string examples = EXAMPLES_DIRECTORY;

std::string solution(const std::string& name) {
  return std::string(SOLUTIONS_DIRECTORY) + "/" + name + ".py";
}

testing_support::judge_outcome judge(const scratch_directory& scratch,
                                    const std::vector<std::string>& arguments) {
  return testing_support::run_judge(scratch.path(), {arguments});
}

// The arguments of judge stress on the bundled test set for a solution.
std::vector<std::string> stress(const std::string& out, const std::string& name,
                                std::vector<std::string> options = {}) {
  // The search ends at the first failing test, and shrinking when it is
  // done: the seconds only bound a slow machine.
  // The solutions import a module that stands beside them, which a sandbox
  // (that shows the program and the files it is given alone) leaves out.
  std::vector<std::string> arguments{"stress", examples + "/testset", "--stdio", "--seconds", "60",
                                     "--seed", "1", "--out", out, "--sandbox", "off"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.insert(arguments.end(), {"--", testing_support::python_interpreter(), solution(name)});
  return arguments;
}

// The roster size of a problem input: its second line.
int roster_size(const std::string& input) {
  std::size_t start = input.find("\r\n") + 2;
  return std::stoi(input.substr(start, input.find("\r\n", start) - start));
}

// One wrong solution a test, so that they run side by side.
class WrongSolution : public testing::TestWithParam<const char*> {};

TEST_P(WrongSolution, StressFindsAndShrinksATestThatRejectsIt) {
  const char* name = GetParam();
  {
    scratch_directory scratch;
    auto found = judge(scratch, stress("found", name, {"-j", "2"}));
    ASSERT_EQ(found.exit_status, 1) << found.standard_output << found.standard_error;
    EXPECT_NE(found.standard_output.find("\nverdict: WA: "), std::string::npos) << found.standard_output;
    EXPECT_NE(found.standard_output.find("\nreproduce: judge run found --stdio --sandbox off -- "), std::string::npos)
        << found.standard_output;

    auto written = files_in(scratch.path() / "found");
    ASSERT_EQ(written.size(), 2u);
    const auto& [reference_name, reference] = written[0];
    const auto& [input_name, input] = written[1];
    // Named by the seed, 1, and the attempt in four digits.
    EXPECT_EQ(input_name.size(), 8u) << input_name;
    EXPECT_EQ(input_name.rfind("1", 0), 0u) << input_name;
    EXPECT_EQ(reference_name, input_name.substr(0, 5) + ".ans");
    EXPECT_LE(roster_size(input), 4) << input;
    EXPECT_NE(found.standard_output.find(input.substr(0, input.find("\r\n"))), std::string::npos);

    EXPECT_EQ(judge(scratch, {"lint", "found"}).exit_status, 0);
    auto judged_wrong = judge(scratch, {"run", "found", "--stdio", "--sandbox", "off", "--",
                                        testing_support::python_interpreter(), solution(name)});
    EXPECT_EQ(judged_wrong.exit_status, 1) << judged_wrong.standard_output;
    auto judged_correct = judge(scratch, {"run", "found", "--stdio", "--sandbox", "off", "--",
                                          testing_support::python_interpreter(), solution("correct")});
    EXPECT_EQ(judged_correct.exit_status, 0) << judged_correct.standard_output;
  }
}

INSTANTIATE_TEST_SUITE_P(JudgeStress, WrongSolution,
                         testing::Values("earlier_of_equal_degrees", "budget_inclusive",
                                         "roster_order", "degrees_recounted", "one_way_pairs"));

TEST(JudgeStress, ACorrectSolutionPassesForTheWholeTime) {
  scratch_directory scratch;
  std::vector<std::string> arguments = stress("found", "correct");
  arguments[4] = "2";  // seconds
  arguments.insert(arguments.begin() + 1, {"-j", "2"});
  auto passed = judge(scratch, arguments);
  EXPECT_EQ(passed.exit_status, 0) << passed.standard_output << passed.standard_error;
  EXPECT_EQ(passed.standard_output.rfind("judge stress: no failing test in ", 0), 0u) << passed.standard_output;
  EXPECT_FALSE(scratch.contains("found"));
}

TEST(JudgeStress, TheSameSeedFindsTheSameTestWithAnyNumberOfJobs) {
  scratch_directory scratch;
  auto alone = judge(scratch, stress("alone", "roster_order", {"-j", "1"}));
  auto many = judge(scratch, stress("many", "roster_order", {"-j", "3"}));
  EXPECT_EQ(alone.exit_status, 1) << alone.standard_output;
  EXPECT_EQ(many.exit_status, 1) << many.standard_output;
  EXPECT_FALSE(files_in(scratch.path() / "alone").empty());
  EXPECT_EQ(files_in(scratch.path() / "alone"), files_in(scratch.path() / "many"));
}

TEST(JudgeStress, RefusesWrongCommandLines) {
  scratch_directory scratch;
  struct row {
    std::vector<std::string> arguments;
    const char* error;
  };
  const std::string set = examples + "/testset";
  const row rows[] = {
      {{"stress", set}, "no program given after --"},
      {{"stress", "--", "true"}, "no test set given"},
      {{"stress", set, "--seconds", "0", "--", "true"}, "--seconds needs a whole number from 1"},
      {{"stress", set, "--seed", "100000", "--", "true"}, "--seed needs a whole number from 0 to 99999"},
      {{"stress", set, "--time-limit", "soon", "--", "true"}, "--time-limit needs a time"},
      {{"stress", set, "--fast", "--", "true"}, "unknown option --fast"},
      {{"stress", "no-such-set", "--", "true"}, "judge stress: test set"},
      {{"stress", set, "--", "./no-such-program"}, "cannot start ./no-such-program"},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.error);
    auto result = judge(scratch, test.arguments);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_NE(result.standard_error.find(test.error), std::string::npos) << result.standard_error;
  }
}

}  // namespace
