// The format's expected-verdict rules: which patterns name a submission, and
// whether a submission's verdicts over all tests meet its rules.
#include "expectations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scratch_directory.h"

namespace {

using judge::verdict;
using testing_support::scratch_directory;

TEST(Expectations, APatternNamesAPathOrAFolderAboveIt) {
  struct row {
    const char* pattern;
    const char* path;
    bool matches;
  };
  // A pattern has to cover whole names: accepted takes in all below that folder, while accept and
  // accepted/greedy are only beginnings of names and match nothing. Spaces around an alternative
  // in braces do not count, so { py , c } matches greedy.c.
  const std::vector<row> rows = {
      {"accepted", "accepted/greedy.py", true},
      {"accepted/", "accepted/greedy.py", true},
      {"accepted/greedy.py", "accepted/greedy.py", true},
      {"accepted/greedy", "accepted/greedy.py", false},
      {"accept", "accepted/greedy.py", false},
      {"*/greedy.py", "accepted/greedy.py", true},
      {"*", "accepted/greedy.py", true},
      {"accepted/*.py", "accepted/greedy.py", true},
      {"accepted/*.py", "accepted/greedy.cpp", false},
      {"*.py", "accepted/greedy.py", false},  // '*' stays within one name
      {"accepted/greedy.{py,cpp}", "accepted/greedy.cpp", true},
      {"accepted/greedy.{ py , c }", "accepted/greedy.c", true},
      {"{accepted,rejected}/x", "rejected/x", true},
      {"wrong_answer", "accepted/greedy.py", false},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(std::string(test.pattern) + " ~ " + test.path);
    EXPECT_EQ(judge::pattern_matches(test.pattern, test.path), test.matches);
  }
}

// The verdicts of two tests against each default folder.
TEST(Expectations, EachFolderPermitsAndRequiresOverAllTests) {
  scratch_directory no_yaml;
  // A directory with no file in it still gives a table, the one with the default folders' rules.
  judge::expected<judge::expectation_table> read = judge::read_expectations(no_yaml.path());
  ASSERT_TRUE(read) << describe(read.error());
  const judge::expectation_table& table = *read;
  struct row {
    const char* folder;
    verdict first, second;
    bool met;
    judge::time_limit_use use;
  };
  using enum judge::time_limit_use;
  // A row is met when both verdicts are permitted and a required one occurs. For wrong_answer, a
  // wrong answer beside an accepted test meets both rules; two accepted tests lack the required
  // verdict, and a time limit is not permitted. A presentation error counts there as a wrong
  // answer, and a memory limit counts as a run-time error.
  const std::vector<row> rows = {
      {"accepted", verdict::accepted, verdict::accepted, true, lower},
      {"accepted", verdict::accepted, verdict::wrong_answer, false, lower},
      {"wrong_answer", verdict::accepted, verdict::wrong_answer, true, lower},
      {"wrong_answer", verdict::presentation_error, verdict::accepted, true, lower},
      {"wrong_answer", verdict::wrong_answer, verdict::time_limit, false, lower},
      {"wrong_answer", verdict::accepted, verdict::accepted, false, lower},
      {"time_limit_exceeded", verdict::accepted, verdict::time_limit, true, upper},
      {"time_limit_exceeded", verdict::time_limit, verdict::wrong_answer, false, upper},
      {"run_time_error", verdict::memory_limit, verdict::accepted, true, lower},
      {"run_time_error", verdict::runtime_error, verdict::time_limit, false, lower},
      {"rejected", verdict::wrong_answer, verdict::time_limit, true, none},
      {"rejected", verdict::accepted, verdict::accepted, false, none},
      {"brute_force", verdict::accepted, verdict::time_limit, true, none},
      {"brute_force", verdict::accepted, verdict::wrong_answer, false, none},
      {"accepted", verdict::accepted, verdict::judge_error, false, lower},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(std::string(test.folder) + " " + std::string(judge::verdict_name(test.first)) +
                 " " + std::string(judge::verdict_name(test.second)));
    // The rules are looked up by a path inside the folder, such as accepted/x, as they would be
    // for a real submission.
    judge::expectation_check check = judge::check_expectations(
        judge::rules_for(table, std::string(test.folder) + "/x"),
        {{"secret/1", test.first}, {"secret/2", test.second}});
    EXPECT_EQ(check.met, test.met) << check.reason;
    // A reason is present exactly when the rules are not met, so a caller can print it without a
    // second test.
    EXPECT_EQ(check.reason.empty(), test.met);
    // In these rows the use follows from the folder alone, whatever the verdicts were: upper for
    // time_limit_exceeded, none for rejected and brute_force, lower for the rest.
    EXPECT_EQ(check.use, test.use);
  }
}

}  // namespace
