// `judge verify` as organisers run it: the real judge binary, the real
// checker and real submissions, on the bundled problem and on small problems
// made in scratch directories.
#include "problem_limits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "judge_command.h"
#include "program_run.h"
#include "scratch_directory.h"
#include "task_fixtures.h"

namespace {

namespace fs = std::filesystem;
using testing_support::scratch_directory;
using namespace task_fixtures;

// This directory is shared by the tests and belongs to the source tree, so a test that changes the
// problem works on a copy in its scratch directory.
const fs::path bundled_problem = fs::path(EXAMPLES_DIRECTORY) / "problem";

// What a run of judge verify printed, with the parts that most tests look at already picked out.
// The exit status starts at -1, which no finished process returns.
struct verify_result {
  int exit_status = -1;
  std::string output;
  std::string errors;
  std::map<std::string, std::string> got;  // the verdict got by each submission of the table
  // The last line that is not empty, which is where the summary of the whole run stands.
  std::string last_line;
};

// Runs judge verify from scratch with these arguments. A short time limit
// keeps the submissions that spin from taking long.
verify_result verify(const scratch_directory& scratch, std::vector<std::string> arguments) {
  // The vector is taken by value, so adding the subcommand does not change the caller's arguments.
  arguments.insert(arguments.begin(), "verify");
  testing_support::judge_outcome run = testing_support::run_judge(scratch.path(), {arguments});
  verify_result result;
  result.exit_status = run.exit_status;
  result.output = run.standard_output;
  result.errors = run.standard_error;
  std::istringstream lines(result.output);
  bool in_table = true;  // the matrix that follows repeats the labels
  for (std::string line; std::getline(lines, line);) {
    // Once the heading of the matrix is seen, the flag stays false for the rest of the output.
    // Without it a matrix row such as wrong_answer/second.sh with AC on its first test would
    // overwrite the WA that the table gave.
    in_table = in_table && !line.starts_with("verdict and CPU seconds");
    std::istringstream fields(line);
    std::string label, got;
    // A row counts if it has at least two words and the first contains a slash, as in
    // accepted/greedy.py. Several verdicts are joined by commas without spaces, so WA,TLE is read
    // as one word.
    if (in_table && fields >> label >> got && label.find('/') != std::string::npos)
      result.got[label] = got;
    // Blank lines are passed over, so empty lines at the end do not hide the summary.
    if (!line.empty()) result.last_line = line;
  }
  return result;
}

// A problem of two tests, both the worked example, in scratch/name.
fs::path make_problem(const scratch_directory& scratch, const std::string& name = "problem") {
  // The name lets one scratch directory hold several problems. The result has no submissions
  // folder and no problem.yaml; tests add what they need.
  fs::path problem = scratch.path() / name;
  fs::create_directories(problem / "data" / "secret");
  // Both inputs are the same bytes, so a submission cannot tell from its input which test it is
  // on; on_test below exists for that reason. The reference total is 10 + 25 + 30 = 65.
  for (const char* test : {"1", "2"}) {
    scratch.write(name + "/data/secret/" + test + ".in", worked_example);
    scratch.write(name + "/data/secret/" + test + ".ans",
                  answer({"Ash 10", "Cedar 25", "Fir 30"}, "65"));
  }
  return problem;
}

// Places a submission file; scripts are made executable.
void add_submission(const scratch_directory& scratch, const std::string& path,
                    const std::string& text, bool executable = true) {
  // The folders are made on demand, so adding the first submission also creates submissions/ and
  // its verdict folder.
  fs::create_directories((scratch.path() / path).parent_path());
  // A script without the execute bit would count as neither a program nor a known source and get
  // CE. Passing false is for sources that are to be compiled and for files that are meant to be
  // unusable.
  scratch.write(path, text);
  if (executable)
    fs::permissions(scratch.path() / path, fs::perms::owner_exec, fs::perm_options::add);
}

// Shell text that writes the accepted answer to the worked example on
// standard output, as verify runs submissions by default.
const std::string writes_the_answer =
    "printf '3\\r\\nAsh 10\\r\\nCedar 25\\r\\nFir 30\\r\\n65\\r\\n'\n";
// The count is right and the total adds up, 10 + 25 + 25 = 60, so the WA comes from the choice of
// names and not from the layout or the arithmetic.
const std::string writes_a_conflict =
    "printf '3\\r\\nAsh 10\\r\\nBirch 25\\r\\nCedar 25\\r\\n60\\r\\n'\n";
// A busy loop uses CPU time all along, where sleep would use almost none, and it does not end by
// itself.
const std::string spins = "while :; do :; done\n";
// A test number the script can tell: the harness passes none, so the script
// counts its own runs in a file beside the problem.
std::string on_test(const std::string& counter, const std::string& first,
                    const std::string& second) {
  // mkdir tests and creates in one step: it succeeds on the first run, which takes the first
  // branch, and fails on later runs, which take the second. Both texts must end with a newline, or
  // else and fi would join their last command. The counter path needs to be unique to the script
  // and writable from it, and the tests must run one after the other, hence -j 1 and --sandbox off
  // in the callers.
  return "#!/bin/sh\nif mkdir '" + counter + "' 2>/dev/null; then\n" + first + "else\n" + second +
         "fi\n";
}

TEST(Verify, TheBundledProblemPasses) {
  scratch_directory scratch;
  verify_result result = verify(scratch, {bundled_problem.string(), "--time-limit", "0.5"});
  EXPECT_EQ(result.exit_status, 0) << result.output << result.errors;
  // The whole map is compared, so a submission that is missing from the table, or one added to the
  // bundled problem, fails as well as a changed verdict.
  std::map<std::string, std::string> expected = {
      {"accepted/greedy.cpp", "AC"},
      {"accepted/greedy.py", "AC"},
      {"wrong_answer/ignores_conflicts.c", "WA"},
      {"time_limit_exceeded/spins.py", "TLE"},
      {"run_time_error/reads_past_the_roster.py", "RTE"},
  };
  EXPECT_EQ(result.got, expected) << result.output;
  // The slowest time of a submission that may not time out, twice, rounded
  // up to the format's default resolution of 1 s.
  EXPECT_NE(result.output.find("proposed time limit: 1 s ("), std::string::npos)
      << result.output;
  EXPECT_EQ(result.last_line, "5 submissions: each got its expected verdicts");
}

std::string bytes_of(const fs::path& file) {
  // A file that cannot be opened yields an empty string, not an error. In the comparison below a
  // reference that was not made therefore shows up as a difference from the bundled one.
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bundled references are the solver's answers in the checker's layout,
// so that the accepted submissions solve the task the solver solves.
TEST(Verify, TheBundledReferencesAreWhatJudgeReferenceMakes) {
  scratch_directory scratch;
  // Samples and secret tests are made into separate scratch folders, since their file names may be
  // the same and the bundled data must stay as it is.
  for (const char* set : {"sample", "secret"}) {
    SCOPED_TRACE(set);
    fs::path data = bundled_problem / "data" / set;
    fs::path made = scratch.path() / set;
    testing_support::judge_outcome run = testing_support::run_judge(
        scratch.path(), {{"reference", data.string(), "--out", made.string()}});
    ASSERT_EQ(run.exit_status, 0) << run.standard_output;
    for (const auto& entry : fs::directory_iterator(data)) {
      // The loop goes by the bundled references and skips inputs and other files, so a reference
      // that judge reference did not make is noticed.
      if (entry.path().extension() != ".ans") continue;
      SCOPED_TRACE(entry.path().filename().string());
      EXPECT_EQ(bytes_of(made / entry.path().filename()), bytes_of(entry.path()));
    }
  }
}

TEST(Verify, AWrongSubmissionUnderAcceptedFailsNamingIt) {
  scratch_directory scratch;
  fs::path problem = scratch.path() / "problem";
  // The next step moves a file, so it is done on a copy; the bundled problem must still pass for
  // the other tests.
  fs::copy(bundled_problem, problem, fs::copy_options::recursive);
  fs::rename(problem / "submissions/wrong_answer/ignores_conflicts.c",
             problem / "submissions/accepted/ignores_conflicts.c");
  // The option is joined to its value by an equals sign here, while other tests give the value as
  // a separate argument, so both spellings are covered.
  verify_result result = verify(scratch, {problem.string(), "--time-limit=0.5"});
  EXPECT_EQ(result.exit_status, 1) << result.output << result.errors;
  // The subscript adds an empty string for a label that is not in the table, so a missing row
  // fails the comparison instead of throwing.
  EXPECT_EQ(result.got["accepted/ignores_conflicts.c"], "WA");
  // The newline before and the space after tie the search to the start of a whole label, so the
  // same name within another line is not taken for the row.
  std::size_t row = result.output.find("\naccepted/ignores_conflicts.c ");
  ASSERT_NE(row, std::string::npos) << result.output;
  EXPECT_NE(
      result.output.substr(row, result.output.find('\n', row + 1) - row).find("NOT AS EXPECTED"),
      std::string::npos)
      << result.output;
  // The count is still 5 because the submission was moved, not added. The summary gives both its
  // label and the verdict it got.
  EXPECT_EQ(result.last_line,
            "5 submissions: 1 did not get the expected verdicts: accepted/ignores_conflicts.c (WA)");
}

// Every test is judged and every verdict held against the folder's rules:
// nothing a later test got is hidden by an earlier one.
TEST(Verify, EveryTestIsHeldAgainstTheFoldersRules) {
  scratch_directory scratch;
  fs::path problem = make_problem(scratch);
  // The number goes into the name of the counter, ran-1, ran-2 and so on. Two scripts sharing one
  // would take each other's first run for their own.
  int counters = 0;
  auto first_then = [&](const std::string& first, const std::string& second) {
    return on_test((scratch.path() / ("ran-" + std::to_string(++counters))).string(), first,
                   second);
  };
  // A row holds the script, the verdict text of the table and whether the folder's rules are met.
  // The text lists the distinct verdicts in the order of the tests and leaves out AC when there is
  // another: AC then WA gives WA, and a spin followed by a conflict gives TLE,WA.
  struct submission_row {
    std::string path;
    std::string script;
    std::string got;
    bool as_expected;
  };
  // The rows probe both halves of a rule. A verdict outside the permitted ones fails, as TLE does
  // under wrong_answer, and so does a required one that never came, as with an accepted submission
  // there. PE passes as a kind of wrong answer, rejected takes different failures together but not
  // AC alone, and brute_force takes TLE but not WA.
  const std::vector<submission_row> rows = {
      {"accepted/both.sh", "#!/bin/sh\n" + writes_the_answer, "AC", true},
      {"accepted/wrong_on_the_second.sh", first_then(writes_the_answer, writes_a_conflict), "WA",
       false},
      {"wrong_answer/conflict_then_accepted.sh", first_then(writes_a_conflict, writes_the_answer),
       "WA", true},
      {"wrong_answer/conflict_then_spins.sh", first_then(writes_a_conflict, spins), "WA,TLE", false},
      {"wrong_answer/malformed_number.sh", "#!/bin/sh\nprintf '3x\\r\\n'\n", "PE", true},
      // Nothing on standard output is an empty answer: count 0.
      {"wrong_answer/no_output.sh", "#!/bin/sh\n", "WA", true},
      {"wrong_answer/accepted.sh", "#!/bin/sh\n" + writes_the_answer, "AC", false},
      {"time_limit_exceeded/spins_then_conflict.sh", first_then(spins, writes_a_conflict),
       "TLE,WA", false},
      {"time_limit_exceeded/accepted_then_spins.sh", first_then(writes_the_answer, spins), "TLE",
       true},
      {"run_time_error/accepted_then_exit_3.sh", first_then(writes_the_answer, "exit 3\n"), "RTE",
       true},
      {"rejected/conflict_then_exit_3.sh", first_then(writes_a_conflict, "exit 3\n"), "WA,RTE",
       true},
      {"rejected/accepted.sh", "#!/bin/sh\n" + writes_the_answer, "AC", false},
      {"brute_force/accepted_then_spins.sh", first_then(writes_the_answer, spins), "TLE", true},
      {"brute_force/conflict.sh", "#!/bin/sh\n" + writes_a_conflict, "WA", false},
  };
  for (const submission_row& row : rows)
    add_submission(scratch, "problem/submissions/" + row.path, row.script);

  // The submissions count their runs in a file outside their box.
  verify_result result = verify(
      scratch, {problem.string(), "--time-limit", "0.3", "-j", "1", "--sandbox", "off"});
  // One submission that breaks its folder's rules is enough for status 1, and several rows here do
  // so on purpose.
  EXPECT_EQ(result.exit_status, 1) << result.output << result.errors;
  for (const submission_row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(result.got[row.path], row.got) << result.output;
    std::size_t line = result.output.find("\n" + row.path + " ");
    ASSERT_NE(line, std::string::npos) << result.output;
    // The row is cut out before it is searched, because other rows carry the same mark and would
    // otherwise answer for this one.
    std::string text = result.output.substr(line + 1, result.output.find('\n', line + 1) - line);
    // Comparing the two truth values checks both directions: the mark must be there when the rules
    // are broken and absent when they are kept.
    EXPECT_EQ(text.find("NOT AS EXPECTED") == std::string::npos, row.as_expected) << text;
  }
  // The reasons name the test and the rule.
  EXPECT_NE(result.output.find("NOT AS EXPECTED: secret/2: TLE, which the folder wrong_answer "
                               "does not permit (it permits AC, WA)"),
            std::string::npos)
      << result.output;
  // This reason belongs to the submission that was accepted on both tests: nothing it got is
  // forbidden, yet the WA its folder asks for never came.
  EXPECT_NE(result.output.find("NOT AS EXPECTED: no test got WA, which the folder wrong_answer "
                               "requires"),
            std::string::npos)
      << result.output;
  // The summary repeats the full verdict text, so the TLE that broke the rule can be seen there
  // beside the permitted WA.
  EXPECT_NE(result.last_line.find("wrong_answer/conflict_then_spins.sh (WA,TLE)"),
            std::string::npos)
      << result.last_line;
}

// The matrix shows each submission's verdict and time on each test.
TEST(Verify, ShowsTheVerdictOfEachSubmissionOnEachTest) {
  scratch_directory scratch;
  fs::path problem = make_problem(scratch);
  add_submission(scratch, "problem/submissions/accepted/both.sh", "#!/bin/sh\n" + writes_the_answer);
  add_submission(scratch, "problem/submissions/wrong_answer/second.sh",
                 on_test((scratch.path() / "ran").string(), writes_the_answer, writes_a_conflict));
  // The submission counts its runs in a file outside its box.
  verify_result result = verify(scratch, {problem.string(), "-j", "1", "--sandbox", "off"});
  // The second script gets AC and then WA, which suits its folder, so the run as a whole passes.
  EXPECT_EQ(result.exit_status, 0) << result.output << result.errors;
  // The times vary from run to run, so the comparison stops after the 0. of the first one. The
  // spacing is fixed by the longest label: 22 characters and two spaces make the first column 24
  // wide.
  std::size_t matrix = result.output.find("verdict and CPU seconds of each submission on each test:\n"
                                          "submission              secret/1  secret/2\n"
                                          "accepted/both.sh        AC 0.");
  ASSERT_NE(matrix, std::string::npos) << result.output;
  std::size_t row = result.output.find("\nwrong_answer/second.sh  AC 0.", matrix);
  ASSERT_NE(row, std::string::npos) << result.output;
  // The match starts at the newline before the row, so the row begins at offset 1. The label
  // column takes 24 characters and the first test's column 10, secret/1 and two spaces, which puts
  // the second verdict at 1 + 24 + 10 = 35. A change to the column widths must be followed here.
  EXPECT_EQ(result.output.substr(row + 35, 3), "WA ") << result.output;
}

// submissions.yaml replaces a folder's default, adds folders and patterns,
// and says which submissions set the time limit.
TEST(Verify, ReadsSubmissionsYaml) {
  scratch_directory scratch;
  fs::path problem = make_problem(scratch);
  add_submission(scratch, "problem/submissions/accepted/both.sh", "#!/bin/sh\n" + writes_the_answer);
  add_submission(scratch, "problem/submissions/accepted/conflict.sh",
                 "#!/bin/sh\n" + writes_a_conflict);
  // Whatever its name says, this script spins, so it reaches the time limit and gets TLE, which
  // the new folder permits.
  add_submission(scratch, "problem/submissions/slow_or_right/sleeps.sh",
                 "#!/bin/sh\nwhile :; do :; done\n");
  add_submission(scratch, "problem/submissions/slow_or_right/fine.sh",
                 "#!/bin/sh\n" + writes_the_answer);
  // The entries cover a single file, a new folder and a key that is not supported. An entry for a
  // file is held in addition to the one for its folder and does not loosen it.
  scratch.write("problem/submissions/submissions.yaml",
                "# the organiser's expectations\n"
                "accepted/conflict.sh:\n"
                "  permitted: [AC, WA]\n"
                "  required: [WA]\n"
                "slow_or_right:\n"
                "  permitted: [AC, TLE]\n"
                "  use_for_time_limit: false\n"
                "slow_or_right/fine.sh:\n"
                "  language: shell\n");
  verify_result result = verify(scratch, {problem.string(), "--time-limit", "0.3"});
  // accepted/conflict.sh is still under accepted/'s rule: AC only.
  EXPECT_EQ(result.exit_status, 1) << result.output << result.errors;
  EXPECT_NE(result.output.find("accepted/conflict.sh"), std::string::npos);
  // One mismatch in all means that the folder slow_or_right was accepted with its own rule: the
  // TLE of one script and the AC of the other both passed.
  EXPECT_NE(result.last_line.find("1 did not get the expected verdicts: accepted/conflict.sh (WA)"),
            std::string::npos)
      << result.output;
  // An unsupported key leads to a message on standard error, and the submissions are judged all
  // the same.
  EXPECT_NE(result.errors.find("\"language\" of \"slow_or_right/fine.sh\" is not checked"),
            std::string::npos)
      << result.errors;

  // With the folder's rule replaced, it passes.
  scratch.write("problem/submissions/submissions.yaml",
                "accepted:\n"
                "  permitted:\n"
                "    - AC\n"
                "    - WA\n"
                "slow_or_right:\n"
                "  permitted: [AC, TLE]\n");
  result = verify(scratch, {problem.string(), "--time-limit", "0.3"});
  EXPECT_EQ(result.exit_status, 0) << result.output << result.errors;

  // OK is not one of the verdicts. The faulty file ends the run with status 2, kept apart from the
  // 1 of a submission that misses its expectation, and the message names the line.
  scratch.write("problem/submissions/submissions.yaml", "accepted:\n  permitted: [AC, OK]\n");
  result = verify(scratch, {problem.string()});
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_NE(result.errors.find("submissions.yaml: line 2: not a verdict of AC, WA, TLE and RTE"),
            std::string::npos)
      << result.errors;
}

// problem.yaml's limits: its time limit is the run's, and the proposal is
// a multiple of its resolution, times its multiplier.
TEST(Verify, ProposesATimeLimitByTheProblemsMargins) {
  scratch_directory scratch;
  fs::path problem = make_problem(scratch);
  // This is the submission the proposal is based on. The one that spins may time out, so its time
  // must not raise the limit.
  add_submission(scratch, "problem/submissions/accepted/both.sh", "#!/bin/sh\n" + writes_the_answer);
  add_submission(scratch, "problem/submissions/time_limit_exceeded/spins.sh", "#!/bin/sh\n" + spins);
  // The time of the accepted script is multiplied by 3 and rounded up to a multiple of 0.2, so the
  // proposal is 0.2 s as long as the script takes no more than about 0.066 s.
  scratch.write("problem/problem.yaml",
                "name: x\n"
                "limits:\n"
                "  time_limit: 0.4\n"
                "  time_resolution: 0.2\n"
                "  time_multipliers:\n"
                "    ac_to_time_limit: 3\n"
                "    time_limit_to_tle: 2\n");
  // No --time-limit is given, so the value in problem.yaml applies.
  verify_result result = verify(scratch, {problem.string()});
  EXPECT_EQ(result.exit_status, 0) << result.output << result.errors;
  EXPECT_NE(result.output.find("proposed time limit: 0.2 s (accepted/both.sh took "),
            std::string::npos)
      << result.output;
  // The bound for the spinning script is the proposal times 2, 0.2 * 2 = 0.4 s. It only happens to
  // equal the limit in problem.yaml, which doubled would be 0.8 s.
  EXPECT_NE(result.output.find("times ac_to_time_limit 3, rounded up to a multiple of "
                               "time_resolution 0.2 s)\n"
                               "problem.yaml's time limit 0.4 s is at least that\n"
                               "time_limit_exceeded/spins.sh must run longer than 0.4 s (the "
                               "limit times time_limit_to_tle 2): "),
            std::string::npos)
      << result.output;
  // The run's limit was problem.yaml's.
  EXPECT_NE(result.output.find("spins.sh  TLE        0.4"), std::string::npos) << result.output;
}

// The submissions read the problem input on standard input and write the
// answer to standard output, as the systems the package goes to run them
// (--stdio says so too); with --files they use korlane.in and korlane.out.
TEST(Verify, RunsSubmissionsOnTheirStandardStreamsUnlessFiles) {
  scratch_directory scratch;
  fs::path problem = make_problem(scratch);
  // The script looks for a line of the worked example on standard input and exits with 3 if it is
  // not there, so an input that did not arrive shows as RTE and not as a wrong answer.
  add_submission(scratch, "problem/submissions/accepted/stdio.sh",
                 "#!/bin/sh\ngrep -q '^Oak 40' || exit 3\n" + writes_the_answer);
  // The final newline of the shared text is cut off so that the redirection lands on the same line
  // as printf. Otherwise the answer would go to standard output and the redirection alone would
  // create an empty file.
  add_submission(scratch, "problem/submissions/wrong_answer/files.sh",
                 "#!/bin/sh\ngrep -q '^Oak 40' korlane.in || exit 3\n" +
                     writes_the_answer.substr(0, writes_the_answer.size() - 1) +
                     " > korlane.out\n");
  // The default and the explicit --stdio must give the same results.
  for (const std::vector<std::string>& options :
       std::vector<std::vector<std::string>>{{}, {"--stdio"}}) {
    verify_result result = verify(scratch, options.empty() ? std::vector{problem.string()}
                                                           : std::vector{problem.string(), options[0]});
    EXPECT_EQ(result.exit_status, 0) << result.output << result.errors;
    EXPECT_EQ(result.got["accepted/stdio.sh"], "AC") << result.output;
    // WA and not RTE shows that korlane.in was there to be read; the answer went to a file, so
    // standard output was empty and counted as an answer of 0 names.
    EXPECT_EQ(result.got["wrong_answer/files.sh"], "WA") << result.output;
  }
  // With --files both verdicts turn round, and neither suits its folder any more: accepted does
  // not permit RTE, and wrong_answer requires a WA that is now missing. Hence status 1.
  verify_result result = verify(scratch, {problem.string(), "--files"});
  EXPECT_EQ(result.exit_status, 1) << result.output << result.errors;
  EXPECT_EQ(result.got["accepted/stdio.sh"], "RTE") << result.output;  // nothing on its input
  EXPECT_EQ(result.got["wrong_answer/files.sh"], "AC") << result.output;
  // The two options contradict each other, so giving both is a usage error, not a case of the last
  // one winning.
  EXPECT_EQ(verify(scratch, {problem.string(), "--files", "--stdio"}).exit_status, 2);
}

// Judges' data with a fault is found before any submission runs.
TEST(Verify, LintsTheJudgesDataFirst) {
  scratch_directory scratch;
  fs::path problem = make_problem(scratch);
  add_submission(scratch, "problem/submissions/accepted/both.sh", "#!/bin/sh\n" + writes_the_answer);
  // The content is the right answer; the line ends are its one fault. The reference of test 1
  // stays valid.
  scratch.write("problem/data/secret/2.ans", "3\nAsh 10\nCedar 25\nFir 30\n65\n");
  verify_result result = verify(scratch, {problem.string()});
  EXPECT_EQ(result.exit_status, 2) << result.output;
  EXPECT_NE(result.errors.find((problem / "data/secret/2.ans").string() +
                               ":1: line ends with LF alone, not CR LF"),
            std::string::npos)
      << result.errors;
  // Empty standard output shows that no table was begun, so the fault stopped the run before there
  // were results.
  EXPECT_EQ(result.output, "");
  // The option turns the same fault into a warning and lets the submissions be judged.
  result = verify(scratch, {problem.string(), "--allow-lint-faults"});
  EXPECT_NE(result.errors.find("judge verify: warning: "), std::string::npos) << result.errors;
  // The checker reads the reference with LF as no reference at all; the row
  // says whose files are at fault.
  EXPECT_EQ(result.got["accepted/both.sh"], "WA") << result.output;
  EXPECT_NE(result.output.find("(but the judges' files have layout faults: "), std::string::npos)
      << result.output;
}

TEST(Verify, ASubmissionThatCannotRunIsACompileError) {
  scratch_directory scratch;
  fs::path problem = make_problem(scratch);
  add_submission(scratch, "problem/submissions/accepted/fine.sh",
                 "#!/bin/sh\n" + writes_the_answer);
  // The name x is not declared, so compilation fails. The file is left without the execute bit, as
  // a source normally is.
  add_submission(scratch, "problem/submissions/accepted/broken.cpp", "int main() { return x; }\n",
                 false);
  add_submission(scratch, "problem/submissions/accepted/notes.txt", "not a program\n", false);
  // Two submissions that cannot run do not keep the third from being judged, and the status is 1,
  // as for other unmet expectations, not the 2 of a problem that cannot be verified.
  verify_result result = verify(scratch, {problem.string()});
  EXPECT_EQ(result.exit_status, 1) << result.output << result.errors;
  EXPECT_EQ(result.got["accepted/broken.cpp"], "CE");
  EXPECT_EQ(result.got["accepted/notes.txt"], "CE");
  EXPECT_EQ(result.got["accepted/fine.sh"], "AC");
  EXPECT_NE(result.output.find("does not compile: "), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("neither executable nor a .c, .cpp, .cc or .py source"),
            std::string::npos)
      << result.output;
}

TEST(Verify, AProblemThatCannotBeVerifiedExitsWith2) {
  scratch_directory scratch;
  // Four problems are prepared: a complete one for the faults of the command line, and three that
  // lack one thing, namely submissions, a folder with a known verdict, and tests.
  fs::path problem = make_problem(scratch);
  fs::path no_submissions = make_problem(scratch, "bare");
  add_submission(scratch, "problem/submissions/accepted/fine.sh",
                 "#!/bin/sh\n" + writes_the_answer);
  fs::path odd_folder = make_problem(scratch, "odd");
  add_submission(scratch, "odd/submissions/accepted/fine.sh", "#!/bin/sh\n" + writes_the_answer);
  add_submission(scratch, "odd/submissions/slow/fine.sh", "#!/bin/sh\n" + writes_the_answer);
  fs::path no_tests = scratch.path() / "no-tests";
  // The directory exists but is empty, so the error is about missing tests and not about a missing
  // directory.
  fs::create_directories(no_tests / "data" / "secret");
  add_submission(scratch, "no-tests/submissions/accepted/fine.sh",
                 "#!/bin/sh\n" + writes_the_answer);

  struct failure_row {
    std::string name;
    std::vector<std::string> arguments;
    // The full text expected on standard error, or empty where the row checks the status alone, as
    // for the checker that does not exist.
    std::string error;
  };
  for (const failure_row& row : std::vector<failure_row>{
           {"no problem given",
            {},
            "judge verify: no problem directory given (see judge verify --help)\n"},
           {"an unknown option",
            {problem.string(), "--fast"},
            "judge verify: unknown option --fast (see judge verify --help)\n"},
           {"a time limit that is no number",
            {problem.string(), "--time-limit", "soon"},
            "judge verify: --time-limit needs a time in seconds (2, 1.5s, 250ms), not 'soon' (see "
            "judge verify --help)\n"},
           {"a program after --", {problem.string(), "--", "./solution"},
            "judge verify: no program is given after --: the submissions are the programs (see "
            "judge verify --help)\n"},
           {"an option without its value", {problem.string(), "--time-limit"},
            "judge verify: --time-limit needs a value (see judge verify --help)\n"},
           {"an option of judge run alone", {problem.string(), "--json", "report.json"},
            "judge verify: --answers, --json, --junit and --keep are options of judge run only "
            "(see judge verify --help)\n"},
           {"no tests",
            {no_tests.string()},
            "judge verify: " + (no_tests / "data" / "secret").string() +
                ": no tests (<name>.in with <name>.ans)\n"},
           {"no submissions",
            {no_submissions.string()},
            "judge verify: " + (no_submissions / "submissions").string() + ": no such directory\n"},
           {"no checker", {problem.string(), "--checker", "/nonexistent/checker"}, ""},
           {"a folder of no verdict", {odd_folder.string()},
            "judge verify: " + (odd_folder / "submissions" / "slow").string() +
                ": has no expected verdict: submissions/ holds the folders accepted, "
                "wrong_answer, time_limit_exceeded, run_time_error, rejected, brute_force and "
                "those submissions.yaml names\n"},
       }) {
    SCOPED_TRACE(row.name);
    verify_result result = verify(scratch, row.arguments);
    EXPECT_EQ(result.exit_status, 2) << result.output;
    if (!row.error.empty()) {
      // The whole stream is compared, so a second message or a warning beside the expected one
      // fails too.
      EXPECT_EQ(result.errors, row.error);
    }
  }
}

TEST(Verify, HelpExplainsTheLayoutAndExitsWith0) {
  scratch_directory scratch;
  // Help that was asked for goes to standard output with status 0, while the usage errors above go
  // to standard error with 2.
  verify_result result = verify(scratch, {"--help"});
  EXPECT_EQ(result.exit_status, 0);
  // These are the facts an organiser needs: the layout, how sources are compiled and run, and the
  // limit. The rest of the wording is free to change.
  for (const char* part : {"data/secret", "submissions/accepted", "g++ -O2 -std=c++20", "python3",
                           "--time-limit", "proposed time limit"})
    EXPECT_NE(result.output.find(part), std::string::npos) << part;
}

TEST(ProblemLimits, ATimeIsRoundedUpToAWholeMultipleOfTheResolution) {
  struct limit_row {
    double seconds, resolution, rounded;
  };
  // A time of 0 still gives one full step, so a limit is never 0. Whole multiples stay as they
  // are, 2.5 by 0.5 being 5 steps, while 1.001 by 1 goes up to 2 and 0.5 by 0.2 is 2.5 steps,
  // rounded to 3 and so 0.6.
  for (const limit_row& row : std::vector<limit_row>{{0, 1, 1},
                                                     {0.42, 1, 1},
                                                     {1, 1, 1},
                                                     {1.001, 1, 2},
                                                     {0.05, 0.1, 0.1},
                                                     {0.051, 0.1, 0.1},
                                                     {0.3, 0.1, 0.3},
                                                     {0.349, 0.1, 0.4},
                                                     {0.5, 0.2, 0.6},
                                                     {2.5, 0.5, 2.5}}) {
    SCOPED_TRACE(std::to_string(row.seconds) + " by " + std::to_string(row.resolution));
    // Steps such as 0.1 and 0.2 have no exact binary form, and 3 * 0.1 differs from 0.3 in the
    // last bit. The comparison therefore allows a few units in the last place, which is far too
    // little to hide a wrong step.
    EXPECT_DOUBLE_EQ(judge::round_up_to_resolution(row.seconds, row.resolution), row.rounded);
  }
}

}  // namespace
