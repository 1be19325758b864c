// The adapters run as their judging systems run them: real files, the team
// output on standard input for the validator, and the verdict read from the
// exit status, standard output, standard error, the feedback directory and
// the report file. Every case runs through both builds of each adapter: the
// `judge` subcommand, which runs the checker binary, and the one-file build
// (onefile/), which runs the checker's code in its own process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "crlf_lines.h"
#include "judge_command.h"
#include "scratch_directory.h"

namespace {

using testing_support::crlf;
using testing_support::judge_command;
using testing_support::judge_outcome;
using testing_support::scratch_directory;

// Ann and Bob conflict.
const std::string problem = crlf({"1000", "3", "Ann 120", "Bob 75", "Cy 30", "1 2", "0 0"});
// The layout is the count, one line for each listed employee, then the total: 120 for Ann and 30
// for Cy make 150.
const std::string reference = crlf({"2", "Ann 120", "Cy 30", "150"});
// The same two employees as in the reference in the opposite order, so the cases that expect
// acceptance also show that the order of the listed lines does not matter.
const std::string accepted_answer = crlf({"2", "Cy 30", "Ann 120", "150"});

// The judging directory of one case: the problem input, the judges' answer,
// the team's answer and an empty feedback directory.
struct judging_files {
  scratch_directory directory;
  // Writes all three files, so an empty team_answer means a team.out with nothing in it, not a
  // missing file. A test that wants a missing file names one that is not written here, such as
  // absent.out.
  judging_files(const std::string& input, const std::string& team_answer,
                const std::string& judges_answer = reference) {
    directory.write("input.in", input);
    directory.write("judge.ans", judges_answer);
    directory.write("team.out", team_answer);
    // The validator does not make this directory itself: where it is missing the run ends as a
    // judge error, which a test below checks by naming "absent" instead.
    std::filesystem::create_directory(directory.path() / "feedback");
  }
  std::filesystem::path operator/(const std::string& name) const { return directory.path() / name; }
};

// One build of an adapter: judge's subcommand, or a one-file binary.
struct build {
  const char* name;
  std::string binary;                   // empty: judge
  std::vector<std::string> subcommand;  // before the adapter's own arguments
};

// In these three arrays the `judge` subcommand comes first and the one-file build second. The help
// test picks its builds by index, so a new entry belongs at the end.
const build validators[] = {{"judge validator", "", {"validator"}},
                            {"one-file validator", OUTPUT_VALIDATOR, {}}};
const build testlib_checkers[] = {{"judge testlib", "", {"testlib"}},
                                  {"one-file testlib checker", TESTLIB_CHECKER, {}}};
const build cms_checkers[] = {{"judge cms", "", {"cms"}}, {"one-file CMS checker", CMS_CHECKER, {}}};

// The adapter's command line with arguments, then the paths of the named
// files of the case.
template <typename... Names>
judge_command call(const build& adapter, std::vector<std::string> arguments,
                   const judging_files& files, const Names&... names) {
  // The subcommand has to lead, since judge picks the adapter by it; the one-file builds have an
  // empty one. For the testlib builds, the names "input.in" and "team.out" give `testlib
  // DIR/input.in DIR/team.out` with judge and the two paths alone with the one-file binary.
  judge_command command{.arguments = adapter.subcommand, .binary = adapter.binary};
  command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
  (command.arguments.push_back((files / names).string()), ...);
  // The fold over the comma operator above appends the paths from left to right, so the order of
  // the names at the call is their order on the command line. With no names it appends nothing,
  // which lets a test spell out its whole command line in `arguments`.
  return command;
}

// The adapter's command line with the paths of the named files of the case.
template <typename... Names>
judge_command call(const build& adapter, const judging_files& files, const Names&... names) {
  // The empty braces can only stand for the argument vector, as judging_files has no default
  // constructor, so this picks the overload above and does not call itself.
  return call(adapter, {}, files, names...);
}

// command with more arguments after its own, and the named file of the case
// as its standard input, if any.
judge_command then(judge_command command, std::vector<std::string> more,
                   const judging_files* files = nullptr, const std::string& input = "") {
  command.arguments.insert(command.arguments.end(), more.begin(), more.end());
  if (files != nullptr) command.standard_input_file = *files / input;
  return command;
}

// Runs the adapter in the case's directory.
judge_outcome run(const judge_command& command, const judging_files& files) {
  return testing_support::run_judge(files.directory.path(), command);
}

// One case with what each of the three interfaces must make of it. The same files go through all
// of them, so a change to a verdict has to be carried into the status, message and score columns
// together.
struct adapter_row {
  const char* name;
  std::string input;
  std::string team_answer;
  int validator_status;         // 42, 43, or 1 for a judge error
  const char* judge_message;    // how feedback/judgemessage.txt begins
  int testlib_status;           // 0 to 3
  const char* testlib_message;  // how standard error begins
  const char* cms_score;        // standard output; "" for a judge error
};

// In the conflict row the total is right, 120 + 75 = 195, so the conflict is the only fault. The
// malformed numbers end in the letter O: "3O" in the answer blames the team, "12O" in the problem
// input blames the judges although the answer is the accepted one. The row with LF alone is
// accepted because that is how the adapters treat such lines by default; the keep_lf test below
// expects the opposite for the same text.
const adapter_row rows[] = {
    {"accepted", problem, accepted_answer, 42, "AC: accepted", 0, "ok ", "1.0\n"},
    {"conflicting pair", problem, crlf({"2", "Ann 120", "Bob 75", "195"}), 43,
     "WA: answer line 3: Bob conflicts with Ann; conflict lines: 1 2\n1 2\n", 1,
     "wrong answer ", "0.0\n"},
    {"count differs", problem, crlf({"1", "Cy 30", "30"}), 43, "WA: count: the answer lists 1", 1,
     "wrong answer ", "0.0\n"},
    {"empty team output", problem, "", 43, "WA: count: the answer lists 0", 1, "wrong answer ",
     "0.0\n"},
    {"malformed number in the answer", problem, crlf({"2", "Cy 3O", "Ann 120", "150"}), 43,
     "PE: ", 2, "wrong output format ", "0.0\n"},
    {"line ends of LF alone", problem, "2\nCy 30\nAnn 120\n150\n", 42, "AC: accepted", 0, "ok ",
     "1.0\n"},
    {"malformed number in the problem input",
     crlf({"1000", "3", "Ann 12O", "Bob 75", "Cy 30", "0 0"}), accepted_answer, 1, "JE: ", 3,
     "FAIL ", ""},
};

TEST(ValidatorAdapter, JudgesTheTeamOutputFromStandardInput) {
  for (const build& validator : validators) {
    for (const adapter_row& row : rows) {
      SCOPED_TRACE(std::string(validator.name) + ": " + row.name);
      // A new directory for each run, so that a judgemessage.txt left by the row or build before
      // cannot satisfy the checks below.
      judging_files files(row.input, row.team_answer);
      // As the judging system calls it: the feedback directory with its path
      // separator, the validator flags after it, the team output on stdin.
      judge_outcome result =
          run(then(call(validator, files, "input.in", "judge.ans"),
                   {(files / "feedback").string() + "/", "some", "flags"}, &files, "team.out"),
              files);
      EXPECT_EQ(result.exit_status, row.validator_status) << result.standard_error;
      std::string message = files.directory.read("feedback/judgemessage.txt").value_or("(none)");
      // Searching backwards from position 0 can only match at the very start, so a result of 0
      // means that the message begins with the expected text. The other tests check prefixes in
      // the same way.
      EXPECT_EQ(message.rfind(row.judge_message, 0), 0u) << message;
      EXPECT_EQ(result.standard_output, "");
      if (row.validator_status == 1) {
        EXPECT_NE(result.standard_error.find("JE: "), std::string::npos);
      }
    }
  }
}

TEST(ValidatorAdapter, AWrongCommandLineOrFeedbackDirectoryIsAJudgeError) {
  for (const build& validator : validators) {
    SCOPED_TRACE(validator.name);
    judging_files files(problem, "");
    // The judges' answer and the feedback directory are missing from the command line. That gives
    // exit status 2, distinct from the 1 that the absent directory gives below.
    judge_outcome too_few = run(call(validator, files, "input.in"), files);
    EXPECT_EQ(too_few.exit_status, 2);
    EXPECT_NE(too_few.standard_error.find("usage"), std::string::npos);

    judge_command no_feedback_command = call(validator, files, "input.in", "judge.ans", "absent");
    no_feedback_command.arguments.back() += "/";
    judge_outcome no_feedback = run(no_feedback_command, files);
    EXPECT_EQ(no_feedback.exit_status, 1);
    EXPECT_NE(no_feedback.standard_error.find("judgemessage.txt"), std::string::npos);
  }
}

TEST(TestlibAdapter, MapsTheVerdictToItsExitStatus) {
  for (const build& checker : testlib_checkers) {
    for (const adapter_row& row : rows) {
      SCOPED_TRACE(std::string(checker.name) + ": " + row.name);
      judging_files files(row.input, row.team_answer);
      // testlib's order puts the team's output before the judges' answer, while the validator and
      // CMS take the judges' answer second. Both files share one layout, so swapped names would
      // not show up as a bad file format.
      judge_outcome result = run(call(checker, files, "input.in", "team.out", "judge.ans"), files);
      EXPECT_EQ(result.exit_status, row.testlib_status);
      EXPECT_EQ(result.standard_error.rfind(row.testlib_message, 0), 0u) << result.standard_error;
      // One line end in all: the message must stay on a single line, also for the conflict row,
      // whose judgemessage.txt goes on to a second line with the pair.
      EXPECT_EQ(std::count(result.standard_error.begin(), result.standard_error.end(), '\n'), 1);
    }
  }
}

TEST(TestlibAdapter, AMissingOutputIsAPresentationErrorAndAMissingAnswerAFailure) {
  for (const build& checker : testlib_checkers) {
    SCOPED_TRACE(checker.name);
    judging_files files(problem, "");
    judge_outcome no_output = run(call(checker, files, "input.in", "absent.out", "judge.ans"), files);
    EXPECT_EQ(no_output.exit_status, 2) << no_output.standard_error;
    // team.out exists but is empty, which with the judges' answer in place would be a wrong
    // answer; the missing judges' file has to win over it.
    judge_outcome no_answer = run(call(checker, files, "input.in", "team.out", "absent.ans"), files);
    EXPECT_EQ(no_answer.exit_status, 3);
    EXPECT_EQ(no_answer.standard_error.rfind("FAIL ", 0), 0u) << no_answer.standard_error;
  }
}

// With a report file, testlib's checkers write the message there (as an XML
// element with -appes) and only a pointer to it on standard error.
TEST(TestlibAdapter, WritesTheReportFileAsTestlibDoes) {
  const std::string xml_lead = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>";
  struct row {
    const char* name;
    std::string team_answer;
    bool appes;
    int exit_status;
    // A report is checked by its beginning and its end, because the address after "Runtime error
    // 106 at " names a place in the checker's code and changes with it. The rows without such an
    // address put the whole report into report_begins.
    std::string report_begins;
    std::string report_ends;
  } report_rows[] = {
      {"accepted", accepted_answer, false, 0, "accepted", "accepted"},
      {"accepted, -appes", accepted_answer, true, 0,
       xml_lead + "<result outcome = \"accepted\">accepted</result>\n", "</result>\n"},
      {"wrong answer, -appes", crlf({"2", "Ann 120", "Bob 75", "195"}), true, 1,
       xml_lead +
           "<result outcome = \"wrong-answer\">answer line 3: Bob conflicts with Ann; conflict "
           "lines: 1 2</result>\n",
       "</result>\n"},
      {"wrong output format", crlf({"2", "Cy 3O", "Ann 120", "150"}), false, 2,
       "answer line 2: malformed number \"3O\" where the salary of listed line 1 should be "
       "(Runtime error 106 at ",
       ".)"},
      {"wrong output format, -appes", crlf({"2", "Cy 3O", "Ann 120", "150"}), true, 2,
       xml_lead + "<result outcome = \"presentation-error\">answer line 2: malformed number "
                  "&quot;3O&quot; where the salary of listed line 1 should be (Runtime error "
                  "106 at ",
       ".)</result>\n"},
  };
  for (const build& checker : testlib_checkers) {
    for (const row& r : report_rows) {
      SCOPED_TRACE(std::string(checker.name) + ": " + r.name);
      judging_files files(problem, r.team_answer);
      judge_command command = call(checker, files, "input.in", "team.out", "judge.ans", "report.txt");
      if (r.appes) command.arguments.push_back("-appes");
      judge_outcome result = run(command, files);
      EXPECT_EQ(result.exit_status, r.exit_status);
      EXPECT_EQ(result.standard_error, "\nSee file to check exit message\n");
      std::string report = files.directory.read("report.txt").value_or("(none)");
      EXPECT_EQ(report.rfind(r.report_begins, 0), 0u) << report;
      // The subtraction below is unsigned. A report shorter than the expected end, such as
      // "(none)" with its 6 characters against an end of 12, would wrap to a huge position and
      // make substr throw, so the test stops here first.
      ASSERT_GE(report.size(), r.report_ends.size());
      EXPECT_EQ(report.substr(report.size() - r.report_ends.size()), r.report_ends) << report;
    }
  }
}

TEST(TestlibAdapter, EscapesTheMessageOfAnXmlReport) {
  for (const build& checker : testlib_checkers) {
    SCOPED_TRACE(checker.name);
    judging_files files(problem, accepted_answer);
    // The failure names the missing judges' answer, "a&b<\"c\">.ans".
    judge_outcome result =
        run(then(call(checker, files, "input.in", "team.out", "a&b<\"c\">.ans"),
                 {"report.xml", "-appes"}),
            files);
    EXPECT_EQ(result.exit_status, 3);
    std::string report = files.directory.read("report.xml").value_or("");
    EXPECT_NE(report.find("<result outcome = \"fail\">"), std::string::npos) << report;
    // A second pass over the & of an inserted entity would break this text, so each special
    // character has to be replaced exactly once.
    EXPECT_NE(report.find("a&amp;b&lt;&quot;c&quot;&gt;.ans"), std::string::npos) << report;
  }
}

TEST(TestlibAdapter, TakesTestlibsWholeCommandLine) {
  // What follows this lead depends on the mistake. A wrong number of files continues with the
  // --testset option, while a fifth argument other than -appes continues directly with the file
  // names, so the rows add their own continuation.
  const std::string synopsis = "FAIL Program must be run with the following arguments: ";
  struct row {
    const char* name;
    std::vector<std::string> arguments;  // after the command; the case's files are named as they are
    int exit_status;
    std::string error_begins;
  } command_rows[] = {
      {"test set and group",
       {"--testset", "tests", "--group", "1", "input.in", "team.out", "judge.ans"}, 0, "ok "},
      {"options between the files",
       {"input.in", "--group", "1", "team.out", "--testset", "x", "judge.ans"}, 0, "ok "},
      {"-APPES", {"input.in", "team.out", "judge.ans", "report.txt", "-APPES"}, 0,
       "\nSee file to check exit message\n"},
      {"--testset without its value", {"--testset"}, 3,
       "FAIL Expected non-empty testset after --testset command line parameter\n"},
      {"--testset with an empty value", {"--testset", "", "input.in", "team.out", "judge.ans"}, 3,
       "FAIL Expected non-empty testset after --testset command line parameter\n"},
      {"--group without its value", {"input.in", "team.out", "judge.ans", "--group"}, 3,
       "FAIL Expected group after --group command line parameter\n"},
      {"two files", {"input.in", "team.out"}, 3, synopsis + "[--testset testset]"},
      {"six files", {"input.in", "team.out", "judge.ans", "report.txt", "-appes", "more"}, 3,
       synopsis + "[--testset testset]"},
      {"a fifth argument that is not -appes",
       {"input.in", "team.out", "judge.ans", "report.txt", "-x"}, 3,
       synopsis + "<input-file> <output-file> <answer-file> [<report-file> [<-appes>]]\n"},
      {"a report that cannot be written",
       {"input.in", "team.out", "judge.ans", "absent/report.txt"}, 3,
       "FAIL Can not write to the result file\n"},
  };
  for (const build& checker : testlib_checkers) {
    for (const row& r : command_rows) {
      SCOPED_TRACE(std::string(checker.name) + ": " + r.name);
      judging_files files(problem, accepted_answer);
      // No names are given, so the row's arguments are the whole command line after the
      // subcommand. Their relative file names work because the adapter runs in the case's
      // directory.
      judge_outcome result = run(call(checker, r.arguments, files), files);
      EXPECT_EQ(result.exit_status, r.exit_status);
      EXPECT_EQ(result.standard_error.rfind(r.error_begins, 0), 0u) << result.standard_error;
    }
  }
}

TEST(CmsAdapter, WritesTheScoreAndOneMessageLine) {
  for (const build& checker : cms_checkers) {
    for (const adapter_row& row : rows) {
      SCOPED_TRACE(std::string(checker.name) + ": " + row.name);
      judging_files files(row.input, row.team_answer);
      judge_outcome result = run(call(checker, files, "input.in", "judge.ans", "team.out"), files);
      EXPECT_EQ(result.standard_output, row.cms_score);
      // A rejected answer is still a successful run for CMS: status 0 goes with "0.0" as well as
      // "1.0", and only a judge error, which prints no score, ends with 1.
      EXPECT_EQ(result.exit_status, std::string(row.cms_score).empty() ? 1 : 0);
      // The one line end has to be the last byte, since the loop below leaves out the last byte
      // and a line end anywhere else would fail its range check. On an empty message size() - 1
      // wraps to the largest value and substr gives an empty string, so only the count fails.
      EXPECT_EQ(std::count(result.standard_error.begin(), result.standard_error.end(), '\n'), 1)
          << result.standard_error;
      // CMS refuses a message with control bytes or bytes from 0x7F to 0xBF.
      for (char byte : result.standard_error.substr(0, result.standard_error.size() - 1))
        EXPECT_TRUE(byte >= ' ' && byte <= '~') << result.standard_error;
    }
  }
}

// The organiser may have the answer judged as written: LF alone is then an
// ordinary byte to the checker, and the answer above is rejected.
TEST(Adapters, JudgeTheOutputAsWrittenWhenTheOrganiserAsks) {
  const std::string lf_answer = "2\nCy 30\nAnn 120\n150\n";
  for (const build& validator : validators) {
    SCOPED_TRACE(validator.name);
    judging_files files(problem, lf_answer);
    // The validator takes the request as a bare word after the feedback directory, where its flags
    // go; the other adapters take it as the option --keep-lf. The feedback path comes without a
    // trailing separator here and has to work as well.
    judge_outcome result =
        run(then(call(validator, files, "input.in", "judge.ans", "feedback"), {"keep_lf"}, &files,
                 "team.out"),
            files);
    EXPECT_EQ(result.exit_status, 43) << result.standard_error;
  }
  for (const build& checker : testlib_checkers) {
    SCOPED_TRACE(checker.name);
    judging_files files(problem, lf_answer);
    judge_outcome result =
        run(then(call(checker, files, "input.in", "team.out", "judge.ans"), {"--keep-lf"}), files);
    EXPECT_NE(result.exit_status, 0) << result.standard_error;
  }
  for (const build& checker : cms_checkers) {
    SCOPED_TRACE(checker.name);
    judging_files files(problem, lf_answer);
    judge_outcome result =
        run(then(call(checker, files, "input.in", "judge.ans", "team.out"), {"--keep-lf"}), files);
    EXPECT_EQ(result.standard_output, "0.0\n") << result.standard_error;
  }
}

// BAPCtools hands the validator its test data as symbolic links; a pipe as
// the team's output file must not stall the checker.
TEST(Adapters, TakeTheJudgesFilesThroughSymbolicLinksAndNeverWaitOnAnOutput) {
  for (const build& validator : validators) {
    SCOPED_TRACE(validator.name);
    judging_files files(problem, accepted_answer);
    std::filesystem::create_symlink(files / "input.in", files / "link.in");
    std::filesystem::create_symlink(files / "judge.ans", files / "link.ans");
    judge_command command = call(validator, files, "link.in", "link.ans", "feedback");
    command.arguments.back() += "/";
    command.standard_input_file = files / "team.out";
    judge_outcome result = run(command, files);
    EXPECT_EQ(result.exit_status, 42) << result.standard_error;
  }
  for (const build& checker : testlib_checkers) {
    SCOPED_TRACE(checker.name);
    judging_files files(problem, accepted_answer);
    // Nobody opens the pipe for writing, so a plain blocking open for reading would hang the test.
    // ASSERT is needed, as without the pipe the run would end with status 2 for a missing output
    // and the test would pass for the wrong reason.
    ASSERT_EQ(mkfifo((files / "pipe.out").c_str(), 0600), 0);
    judge_outcome result = run(call(checker, files, "input.in", "pipe.out", "judge.ans"), files);
    EXPECT_EQ(result.exit_status, 2) << result.standard_error;
  }
}

TEST(Adapters, HelpExplainsEveryOptionAndExitsZero) {
  struct row {
    const build& adapter;
    std::vector<std::string> mentioned;
  } help_rows[] = {
      {validators[0], {"keep_lf", "FEEDBACK_DIR", "42"}},
      {testlib_checkers[0], {"--testset", "--group", "--keep-lf", "REPORT", "-appes"}},
      {cms_checkers[0], {"--keep-lf", "1.0"}},
      {testlib_checkers[1], {"--testset", "-appes"}},
      {cms_checkers[1], {"--keep-lf"}},
  };
  for (const row& r : help_rows) {
    SCOPED_TRACE(std::string(r.adapter.name) + " --help");
    scratch_directory directory;
    // Put together by hand because call needs the files of a case, and help has to work in an
    // empty directory without any.
    judge_command command{.arguments = r.adapter.subcommand, .binary = r.adapter.binary};
    command.arguments.push_back("--help");
    judge_outcome result = testing_support::run_judge(directory.path(), command);
    EXPECT_EQ(result.exit_status, 0);
    for (const std::string& word : r.mentioned)
      EXPECT_NE(result.standard_output.find(word), std::string::npos) << word;
  }
}

TEST(Adapters, LeaveNoScratchDirectoryBehind) {
  for (const build& checker : testlib_checkers) {
    SCOPED_TRACE(checker.name);
    judging_files files(problem, accepted_answer);
    judge_outcome result = run(call(checker, files, "input.in", "team.out", "judge.ans"), files);
    EXPECT_EQ(result.exit_status, 0) << result.standard_error;
    // A normal accepted run is used, so the check covers the clean-up after a full judging and not
    // after an early stop.
    EXPECT_FALSE(result.scratch_left);
  }
}

}  // namespace
