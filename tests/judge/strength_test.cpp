// `judge strength` on the bundled test set, with the real mutants: it names
// them, shows which survive, and with --fill writes the tests that reject
// every survivor.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "judge_command.h"
#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using testing_support::files_in;
using testing_support::run_judge;
using testing_support::scratch_directory;

const std::string example_set = std::string(EXAMPLES_DIRECTORY) + "/testset";

const char* const mutant_names[] = {"earlier-of-equal-degrees", "degrees-recomputed",
                                    "budget-inclusive",         "pairs-ignored",
                                    "roster-order",             "unsigned-salaries",
                                    "names-cut-at-15"};

TEST(JudgeStrength, NamesTheMutantsTheBundledTestSetLetsThrough) {
  scratch_directory scratch;
  auto measured = run_judge(JUDGE_BINARY, scratch.path(), {"strength", example_set, "-j", "2"});
  EXPECT_EQ(measured.exit_status, 1) << measured.output << measured.errors;
  for (const char* name : mutant_names) {
    SCOPED_TRACE(name);
    EXPECT_NE(measured.output.find(name), std::string::npos) << measured.output;
  }
  // Tests 3 to 5 hold references the solver does not agree with; test 2
  // rejects no mutant; test 1 rejects two of them.
  EXPECT_NE(measured.output.find("warning: test 3 rejects the solver itself"), std::string::npos)
      << measured.output;
  EXPECT_NE(measured.output.find("\ntests that reject no mutant: 2\n"), std::string::npos)
      << measured.output;
  EXPECT_NE(measured.output.find("\nmutants no test rejects: M1 earlier-of-equal-degrees, M2 "
                                 "degrees-recomputed, M3 budget-inclusive, M6 unsigned-salaries\n"),
            std::string::npos)
      << measured.output;
  EXPECT_NE(measured.output.find("not counted: M7 names-cut-at-15 cannot be rejected"),
            std::string::npos)
      << measured.output;
}

TEST(JudgeStrength, FillWritesTestsThatRejectEverySurvivor) {
  scratch_directory scratch;
  auto filled = run_judge(JUDGE_BINARY, scratch.path(),
                          {"strength", example_set, "--fill", "more", "--seconds", "60", "-j", "2"});
  EXPECT_EQ(filled.exit_status, 0) << filled.output << filled.errors;
  EXPECT_NE(filled.output.find(" rejects: none\n"), std::string::npos) << filled.output;
  auto written = files_in(scratch.path() / "more");
  EXPECT_GE(written.size(), 2u);
  EXPECT_LE(written.size(), 8u);
  EXPECT_EQ(run_judge(JUDGE_BINARY, scratch.path(), {"lint", "more"}).exit_status, 0);

  // Measured again with what was written beside the test set: nothing survives.
  for (const fs::directory_entry& entry : fs::directory_iterator(example_set))
    fs::copy_file(entry.path(), scratch.path() / "more" / ("9" + entry.path().filename().string()));
  auto again = run_judge(JUDGE_BINARY, scratch.path(), {"strength", "more", "-j", "2"});
  EXPECT_EQ(again.exit_status, 0) << again.output;
  EXPECT_NE(again.output.find("\nmutants no test rejects: none\n"), std::string::npos)
      << again.output;
}

}  // namespace
