// `judge generate` as organisers run it, with the real solver and checker:
// one seed gives the same files every time, every problem input is
// lint-clean, and a correct solution is accepted on every test.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "judge_command.h"
#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using testing_support::files_in;
using testing_support::scratch_directory;

const std::string correct_solution = std::string(SOLUTIONS_DIRECTORY) + "/correct.py";

// Runs judge inside the scratch directory, so a relative name such as "first" in the arguments is
// the same place as scratch.path() / "first" in the checks.
testing_support::judge_outcome judge(const scratch_directory& scratch,
                                    const std::vector<std::string>& arguments) {
  return testing_support::run_judge(scratch.path(), {arguments});
}

// Builds three sets, two from seed 5 and one from seed 6, then puts the first through lint, two
// solutions and a repeated generate. The early steps use ASSERT because the later ones need those
// files to exist.
TEST(JudgeGenerate, OneSeedGivesTheSameLintCleanTestsThatACorrectSolutionPasses) {
  scratch_directory scratch;
  auto first = judge(scratch, {"generate", "first", "--count", "27", "--seed", "5"});
  ASSERT_EQ(first.exit_status, 0) << first.standard_error;
  // Same count and seed as the first run, but written with equals signs, so the comparison below
  // also shows that both option spellings mean the same.
  auto second = judge(scratch, {"generate", "second", "--count=27", "--seed=5"});
  ASSERT_EQ(second.exit_status, 0) << second.standard_error;
  auto other = judge(scratch, {"generate", "other", "--count", "27", "--seed", "6"});
  ASSERT_EQ(other.exit_status, 0) << other.standard_error;
  // Each test is a pair, an .in and an .ans file, so 27 tests make 54 files.
  EXPECT_EQ(files_in(scratch.path() / "first").size(), 54u);
  EXPECT_EQ(files_in(scratch.path() / "first"), files_in(scratch.path() / "second"));
  // Guards the equality above: if the seed were ignored, the first two sets would still match, but
  // this one would match them too.
  EXPECT_NE(files_in(scratch.path() / "first"), files_in(scratch.path() / "other"));

  auto lint = judge(scratch, {"lint", "first"});
  EXPECT_EQ(lint.exit_status, 0) << lint.standard_output;
  auto by_python =
      // The solution imports a module beside it, which a sandbox leaves out.
      judge(scratch, {"run", "first", "--stdio", "-j", "2", "--sandbox", "off", "--",
                      testing_support::python_interpreter(),
                      correct_solution});
  EXPECT_EQ(by_python.exit_status, 0) << by_python.standard_output;
  EXPECT_NE(by_python.standard_output.find("27 tests: all AC"), std::string::npos) << by_python.standard_output;
  // The first "--" ends the options of run, and what follows is the command under test: judge
  // itself as as-answer, whose own "--" introduces the solver.
  auto by_solver = judge(scratch, {"run", "first", "-j", "2", "--", JUDGE_BINARY, "as-answer", "--", SOLVER_BINARY});
  EXPECT_EQ(by_solver.exit_status, 0) << by_solver.standard_output;

  // Made again into the same place: nothing changes.
  auto again = judge(scratch, {"generate", "first", "--count", "27", "--seed", "5"});
  EXPECT_EQ(again.exit_status, 0) << again.standard_error;
  // Looks for the last test, 27, so the repeated run is known to have reached the end of the set.
  EXPECT_NE(again.standard_output.find("first/27.in: "), std::string::npos) << again.standard_output;
  EXPECT_NE(again.standard_output.find("(unchanged)"), std::string::npos) << again.standard_output;
}

TEST(JudgeGenerate, FamiliesTakeTurnsAndAreListed) {
  scratch_directory scratch;
  // Two families share three tests in the order given, so the third test wraps round to the first
  // family: maximal, end-mark, maximal.
  auto made = judge(scratch, {"generate", "set", "--family", "maximal", "--family", "end-mark",
                              "--count", "3"});
  ASSERT_EQ(made.exit_status, 0) << made.standard_error;
  std::istringstream lines(made.standard_output);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  // Must stop the test on a wrong count, since rows[0] to rows[2] are indexed next.
  ASSERT_EQ(rows.size(), 3u) << made.standard_output;
  EXPECT_EQ(rows[0], "set/1.in: maximal, 100 employees, 99 pairs");
  // rfind with position 0 can match only at the start, so this is a prefix check that leaves the
  // sizes in the rest of the row open.
  EXPECT_EQ(rows[1].rfind("set/2.in: end-mark, ", 0), 0u) << rows[1];
  EXPECT_EQ(rows[2], "set/3.in: maximal, 100 employees, 99 pairs");
  std::string second = scratch.read("set/2.in").value_or("");
  // The mark has to be the very last byte of the input, with no newline after it.
  EXPECT_EQ(second.back(), '\x1a');

  auto listed = judge(scratch, {"generate", "--list-families"});
  EXPECT_EQ(listed.exit_status, 0);
  for (const char* family : {"small", "maximal", "ties", "budget-edge", "dense", "sparse", "names",
                             "numbers", "end-mark"}) {
    SCOPED_TRACE(family);
    // The added newline lets the first listed family match like the others, and the space after
    // the name stops a longer name from passing for it.
    EXPECT_NE(("\n" + listed.standard_output).find(std::string("\n") + family + " "), std::string::npos)
        << listed.standard_output;
  }
}

TEST(JudgeGenerate, WritesNothingOverOtherBytesAndRefusesWrongCommandLines) {
  scratch_directory scratch;
  fs::create_directory(scratch.path() / "set");
  // The clash sits on the second test, so a generator that checked each file just before writing
  // it would already have left set/1.in behind.
  scratch.write("set/2.ans", "mine\r\n");
  auto refused = judge(scratch, {"generate", "set", "--count", "3"});
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_NE(refused.standard_error.find("set/2.ans: exists and holds other bytes; nothing written"),
            std::string::npos)
      << refused.standard_error;
  // Only the file put there beforehand remains, so the refusal came before any write.
  EXPECT_EQ(files_in(scratch.path() / "set").size(), 1u);

  struct row {
    std::vector<std::string> arguments;
    const char* error;
  };
  // The numeric rows sit just below their ranges: 0 for a count starting at 1, and -1 for a seed
  // starting at 0. The -1 must also be read as the value of --seed, not as another option.
  const row rows[] = {
      {{"generate"}, "no OUTDIR given"},
      {{"generate", "a", "b"}, "more than one OUTDIR given"},
      {{"generate", "a", "--family", "huge"}, "no family 'huge'"},
      {{"generate", "a", "--count", "0"}, "--count needs a whole number from 1 to 999"},
      {{"generate", "a", "--seed", "-1"}, "--seed needs a whole number from 0 to 99999"},
      {{"generate", "a", "--seed"}, "--seed needs a value"},
      {{"generate", "a", "--colour"}, "unknown option --colour"},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.error);
    auto result = judge(scratch, test.arguments);
    // A wrong command line exits with 2, unlike the refusal above, which exits with 1.
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_NE(result.standard_error.find(test.error), std::string::npos) << result.standard_error;
  }
  // Checked once after the loop, this covers all the rows that name "a": none may create the
  // directory before its arguments are found wrong.
  EXPECT_FALSE(scratch.contains("a"));
}

}  // namespace
