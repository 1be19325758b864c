// Each reference answer judged as its own answer by the real checker: the
// references it does not accept, each with the checker's reason.
#include "reference_check.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "crlf_lines.h"
#include "judge_command.h"
#include "scratch_directory.h"

namespace {

using testing_support::crlf;
using testing_support::scratch_directory;

// The 3 counts the roster lines, "1 2" makes Ann and Bob conflict, and "0 0" ends the conflicts.
// Ann with Cy is thus a valid choice, with the total 10 + 30 = 40.
const std::string roster = crlf({"60", "3", "Ann 10", "Bob 20", "Cy 30", "1 2", "0 0"});

TEST(ReferenceCheck, NamesEachReferenceTheCheckerDoesNotAccept) {
  struct row {
    const char* name;
    std::string problem_input;
    std::string reference;
    const char* warning;  // nullptr: accepted, no warning
  };
  // Each row but the last two changes one thing in an answer for the shared roster. The malformed
  // total ends in a letter O, not a zero, and its expected text stops before the position in the
  // program, which is no part of what is tested. The last row has a sound-looking reference but a
  // damaged problem input, so the blame falls on the judges' files (JE).
  const row rows[] = {
      {"a right reference", roster, crlf({"2", "Ann 10", "Cy 30", "40"}), nullptr},
      {"a total off by one", roster, crlf({"2", "Ann 10", "Cy 30", "41"}),
       "warning: not accepted as its own answer (WA): total: the answer says 41, the listed "
       "salaries sum to 40"},
      {"names alone", roster, crlf({"2", "Ann", "Cy", "40"}),
       "warning: not accepted as its own answer (WA): answer line 2: listed line 1 of 2 has no "
       "space and salary: \"Ann\""},
      {"a conflict", roster, crlf({"2", "Ann 10", "Bob 20", "30"}),
       "warning: not accepted as its own answer (WA): answer line 3: Bob conflicts with Ann; "
       "conflict lines: 1 2"},
      {"a malformed total", roster, crlf({"1", "Cy 30", "3O"}),
       "warning: not accepted as its own answer (PE): answer line 3: malformed number \"3O\" "
       "where the total should be (Runtime error 106 at "},
      {"a roster line without its salary", crlf({"60", "2", "Ann 10", "Bob", "0 0"}),
       crlf({"1", "Ann 10", "10"}),
       "warning: not accepted as its own answer (JE): the judges' files: problem input line 4: "
       "roster line 2 of 2 has no space and salary: \"Bob\""},
  };
  scratch_directory scratch;
  // Row i becomes test i + 1, so the file names below can be worked out from the row again.
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    std::string number = std::to_string(i + 1);
    scratch.write(number + ".in", rows[i].problem_input);
    scratch.write(number + ".ans", rows[i].reference);
  }
  judge::scratch_space space;
  judge::expected<std::vector<judge::lint_fault>> checked =
      judge::check_references(scratch.path(), CHECKER_EXPLAIN_BINARY, space);
  ASSERT_TRUE(checked) << describe(checked.error());
  // next walks through the warnings while i walks through the rows. An accepted row takes no
  // warning, so a warning that is missing, extra or out of order puts the two out of step and
  // fails a comparison.
  std::size_t next = 0;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    if (rows[i].warning == nullptr) continue;
    ASSERT_LT(next, checked->size());
    const judge::lint_fault& warning = (*checked)[next++];
    EXPECT_EQ(warning.file, scratch.path() / (std::to_string(i + 1) + ".ans"));
    // rfind with position 0 can match only at the start, so this tests a prefix; the row may leave
    // out the end of the message.
    EXPECT_EQ(warning.message.rfind(rows[i].warning, 0), 0u) << warning.message;
  }
  // Catches warnings left over after the last row: six rows with one accepted must give exactly
  // five.
  EXPECT_EQ(next, checked->size());
}

TEST(ReferenceCheck, ACheckerThatCannotRunIsAnError) {
  scratch_directory scratch;
  scratch.write("1.in", roster);
  scratch.write("1.ans", crlf({"0", "0"}));
  judge::scratch_space space;
  // The checker path names a file that does not exist. The whole call has to fail with one error;
  // a warning for each test would wrongly lay the blame on the references.
  judge::expected<std::vector<judge::lint_fault>> checked =
      judge::check_references(scratch.path(), scratch.path() / "none", space);
  ASSERT_FALSE(checked);
  EXPECT_EQ(describe(checked.error()), "cannot start the checker: no such program");
}

// `judge lint` as organisers run it: the warning stands beside the layout
// faults, and a reference that is only not accepted is no fault.
TEST(ReferenceCheck, JudgeLintWarnsOfAReferenceWithAWrongTotal) {
  scratch_directory scratch;
  std::filesystem::create_directory(scratch.path() / "set");
  scratch.write("set/1.in", roster);
  scratch.write("set/1.ans", crlf({"2", "Ann 10", "Cy 30", "41"}));
  // The second test has the same roster and the right total. Because the whole output is compared
  // below, it also shows that an accepted reference gets no line.
  scratch.write("set/2.in", roster);
  scratch.write("set/2.ans", crlf({"2", "Ann 10", "Cy 30", "40"}));
  testing_support::judge_outcome run = testing_support::run_judge(scratch.path(), {{"lint", "set"}});
  // A warning alone leaves the exit status at 0; the closing line counts it apart from the faults.
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.standard_output,
            "set/1.ans: warning: not accepted as its own answer (WA): total: the answer says 41, "
            "the listed salaries sum to 40\n"
            "lint: set: no faults, 1 warning\n");
}

}  // namespace
