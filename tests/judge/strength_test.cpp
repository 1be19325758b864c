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

testing_support::judge_outcome judge(const testing_support::scratch_directory& scratch,
                                     const std::vector<std::string>& arguments) {
  return testing_support::run_judge(scratch.path(), {arguments});
}

namespace fs = std::filesystem;
using testing_support::files_in;
using testing_support::scratch_directory;

const std::string example_set = std::string(EXAMPLES_DIRECTORY) + "/testset";

const char* const mutant_names[] = {"earlier-of-equal-degrees", "degrees-recomputed",
                                    "budget-inclusive",         "pairs-ignored",
                                    "roster-order",             "unsigned-salaries",
                                    "names-cut-at-15"};

TEST(JudgeStrength, NamesTheMutantsTheBundledTestSetLetsThrough) {
  scratch_directory scratch;
  auto measured = judge(scratch, {"strength", example_set, "-j", "2"});
  EXPECT_EQ(measured.exit_status, 1) << measured.standard_output << measured.standard_error;
  for (const char* name : mutant_names) {
    SCOPED_TRACE(name);
    EXPECT_NE(measured.standard_output.find(name), std::string::npos) << measured.standard_output;
  }
  // The bundled references are the solver's, so no test rejects the solver;
  // test 2 rejects no mutant, and one mutant passes every test.
  EXPECT_EQ(measured.standard_output.find("rejects the solver itself"), std::string::npos)
      << measured.standard_output;
  EXPECT_NE(measured.standard_output.find("\ntests that reject no mutant: 2\n"), std::string::npos)
      << measured.standard_output;
  EXPECT_NE(measured.standard_output.find("\nmutants no test rejects: M6 unsigned-salaries\n"),
            std::string::npos)
      << measured.standard_output;
  EXPECT_NE(measured.standard_output.find("not counted: M7 names-cut-at-15 cannot be rejected"),
            std::string::npos)
      << measured.standard_output;
}

TEST(JudgeStrength, FillWritesTestsThatRejectEverySurvivor) {
  scratch_directory scratch;
  auto filled = judge(scratch,
                          {"strength", example_set, "--fill", "more", "--seconds", "60", "-j", "2"});
  EXPECT_EQ(filled.exit_status, 0) << filled.standard_output << filled.standard_error;
  EXPECT_NE(filled.standard_output.find(" rejects: none\n"), std::string::npos) << filled.standard_output;
  auto written = files_in(scratch.path() / "more");
  EXPECT_GE(written.size(), 2u);
  EXPECT_LE(written.size(), 8u);
  EXPECT_EQ(judge(scratch, {"lint", "more"}).exit_status, 0);

  // Measured again with what was written beside the test set: nothing survives.
  for (const fs::directory_entry& entry : fs::directory_iterator(example_set))
    fs::copy_file(entry.path(), scratch.path() / "more" / ("9" + entry.path().filename().string()));
  auto again = judge(scratch, {"strength", "more", "-j", "2"});
  EXPECT_EQ(again.exit_status, 0) << again.standard_output;
  EXPECT_NE(again.standard_output.find("\nmutants no test rejects: none\n"), std::string::npos)
      << again.standard_output;
}

}  // namespace
