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
#include "program_run.h"
#include "scratch_directory.h"

namespace {

using testing_support::crlf;
using testing_support::run_program;
using testing_support::scratch_directory;

// Ann and Bob conflict.
const std::string problem = crlf({"1000", "3", "Ann 120", "Bob 75", "Cy 30", "1 2", "0 0"});
const std::string reference = crlf({"2", "Ann 120", "Cy 30", "150"});
const std::string accepted_answer = crlf({"2", "Cy 30", "Ann 120", "150"});

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

struct shell_result {
  int exit_status = -1;
  std::string standard_output;
  std::string standard_error;
};

// Runs a shell command line in directory, its standard error kept in a file.
shell_result run_shell(const std::string& command, const scratch_directory& directory) {
  testing_support::program_result result = run_program(
      "/bin/sh", {"-c", command + " 2>" + quoted(directory.path() / "stderr.txt")},
      directory.path());
  return {result.exit_status, result.standard_output,
          directory.read("stderr.txt").value_or("")};
}

// The judging directory of one case: the problem input, the judges' answer,
// the team's answer and an empty feedback directory.
struct judging_files {
  scratch_directory directory;
  judging_files(const std::string& input, const std::string& team_answer,
                const std::string& judges_answer = reference) {
    directory.write("input.in", input);
    directory.write("judge.ans", judges_answer);
    directory.write("team.out", team_answer);
    std::filesystem::create_directory(directory.path() / "feedback");
  }
  std::filesystem::path operator/(const std::string& name) const { return directory.path() / name; }
};

// One build of an adapter: the command that starts it.
struct build {
  const char* name;
  std::string command;
};

const build validators[] = {{"judge validator", std::string(JUDGE_BINARY) + " validator"},
                            {"one-file validator", OUTPUT_VALIDATOR}};
const build testlib_checkers[] = {{"judge testlib", std::string(JUDGE_BINARY) + " testlib"},
                                  {"one-file testlib checker", TESTLIB_CHECKER}};
const build cms_checkers[] = {{"judge cms", std::string(JUDGE_BINARY) + " cms"},
                              {"one-file CMS checker", CMS_CHECKER}};

// "COMMAND 'file' 'file'..." for files of the case.
template <typename... Names>
std::string call(const build& adapter, const judging_files& files, const Names&... names) {
  std::string command = adapter.command;
  ((command += " " + quoted(files / names)), ...);
  return command;
}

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
      judging_files files(row.input, row.team_answer);
      // As the judging system calls it: the feedback directory with its path
      // separator, the validator flags after it, the team output on stdin.
      shell_result result = run_shell(call(validator, files, "input.in", "judge.ans") + " " +
                                          quoted(files / "feedback") + "/ some flags < " +
                                          quoted(files / "team.out"),
                                      files.directory);
      EXPECT_EQ(result.exit_status, row.validator_status) << result.standard_error;
      std::string message = files.directory.read("feedback/judgemessage.txt").value_or("(none)");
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
    shell_result too_few = run_shell(call(validator, files, "input.in") + " < /dev/null",
                                     files.directory);
    EXPECT_EQ(too_few.exit_status, 2);
    EXPECT_NE(too_few.standard_error.find("usage"), std::string::npos);

    shell_result no_feedback = run_shell(
        call(validator, files, "input.in", "judge.ans", "absent") + "/ < /dev/null",
        files.directory);
    EXPECT_EQ(no_feedback.exit_status, 1);
    EXPECT_NE(no_feedback.standard_error.find("judgemessage.txt"), std::string::npos);
  }
}

TEST(TestlibAdapter, MapsTheVerdictToItsExitStatus) {
  for (const build& checker : testlib_checkers) {
    for (const adapter_row& row : rows) {
      SCOPED_TRACE(std::string(checker.name) + ": " + row.name);
      judging_files files(row.input, row.team_answer);
      shell_result result =
          run_shell(call(checker, files, "input.in", "team.out", "judge.ans"), files.directory);
      EXPECT_EQ(result.exit_status, row.testlib_status);
      EXPECT_EQ(result.standard_error.rfind(row.testlib_message, 0), 0u) << result.standard_error;
      EXPECT_EQ(std::count(result.standard_error.begin(), result.standard_error.end(), '\n'), 1);
    }
  }
}

TEST(TestlibAdapter, AMissingOutputIsAPresentationErrorAndAMissingAnswerAFailure) {
  for (const build& checker : testlib_checkers) {
    SCOPED_TRACE(checker.name);
    judging_files files(problem, "");
    shell_result no_output =
        run_shell(call(checker, files, "input.in", "absent.out", "judge.ans"), files.directory);
    EXPECT_EQ(no_output.exit_status, 2) << no_output.standard_error;
    shell_result no_answer =
        run_shell(call(checker, files, "input.in", "team.out", "absent.ans"), files.directory);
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
      shell_result result =
          run_shell(call(checker, files, "input.in", "team.out", "judge.ans", "report.txt") +
                        (r.appes ? " -appes" : ""),
                    files.directory);
      EXPECT_EQ(result.exit_status, r.exit_status);
      EXPECT_EQ(result.standard_error, "\nSee file to check exit message\n");
      std::string report = files.directory.read("report.txt").value_or("(none)");
      EXPECT_EQ(report.rfind(r.report_begins, 0), 0u) << report;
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
    shell_result result = run_shell(
        call(checker, files, "input.in", "team.out") + " " +
            quoted(files / "a&b<\"c\">.ans") + " report.xml -appes",
        files.directory);
    EXPECT_EQ(result.exit_status, 3);
    std::string report = files.directory.read("report.xml").value_or("");
    EXPECT_NE(report.find("<result outcome = \"fail\">"), std::string::npos) << report;
    EXPECT_NE(report.find("a&amp;b&lt;&quot;c&quot;&gt;.ans"), std::string::npos) << report;
  }
}

TEST(TestlibAdapter, TakesTestlibsWholeCommandLine) {
  const std::string synopsis = "FAIL Program must be run with the following arguments: ";
  struct row {
    const char* name;
    std::string arguments;  // after the command; the case's files are named as they are
    int exit_status;
    std::string error_begins;
  } command_rows[] = {
      {"test set and group", "--testset tests --group 1 input.in team.out judge.ans", 0, "ok "},
      {"options between the files", "input.in --group 1 team.out --testset x judge.ans", 0,
       "ok "},
      {"-APPES", "input.in team.out judge.ans report.txt -APPES", 0,
       "\nSee file to check exit message\n"},
      {"--testset without its value", "--testset", 3,
       "FAIL Expected non-empty testset after --testset command line parameter\n"},
      {"--testset with an empty value", "--testset '' input.in team.out judge.ans", 3,
       "FAIL Expected non-empty testset after --testset command line parameter\n"},
      {"--group without its value", "input.in team.out judge.ans --group", 3,
       "FAIL Expected group after --group command line parameter\n"},
      {"two files", "input.in team.out", 3, synopsis + "[--testset testset]"},
      {"six files", "input.in team.out judge.ans report.txt -appes more", 3,
       synopsis + "[--testset testset]"},
      {"a fifth argument that is not -appes", "input.in team.out judge.ans report.txt -x", 3,
       synopsis + "<input-file> <output-file> <answer-file> [<report-file> [<-appes>]]\n"},
      {"a report that cannot be written", "input.in team.out judge.ans absent/report.txt", 3,
       "FAIL Can not write to the result file\n"},
  };
  for (const build& checker : testlib_checkers) {
    for (const row& r : command_rows) {
      SCOPED_TRACE(std::string(checker.name) + ": " + r.name);
      judging_files files(problem, accepted_answer);
      shell_result result = run_shell(checker.command + " " + r.arguments, files.directory);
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
      shell_result result =
          run_shell(call(checker, files, "input.in", "judge.ans", "team.out"), files.directory);
      EXPECT_EQ(result.standard_output, row.cms_score);
      EXPECT_EQ(result.exit_status, std::string(row.cms_score).empty() ? 1 : 0);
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
    shell_result result = run_shell(call(validator, files, "input.in", "judge.ans", "feedback") +
                                        " keep_lf < " + quoted(files / "team.out"),
                                    files.directory);
    EXPECT_EQ(result.exit_status, 43) << result.standard_error;
  }
  for (const build& checker : testlib_checkers) {
    SCOPED_TRACE(checker.name);
    judging_files files(problem, lf_answer);
    shell_result result = run_shell(
        call(checker, files, "input.in", "team.out", "judge.ans") + " --keep-lf", files.directory);
    EXPECT_NE(result.exit_status, 0) << result.standard_error;
  }
  for (const build& checker : cms_checkers) {
    SCOPED_TRACE(checker.name);
    judging_files files(problem, lf_answer);
    shell_result result = run_shell(
        call(checker, files, "input.in", "judge.ans", "team.out") + " --keep-lf", files.directory);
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
    shell_result result = run_shell(call(validator, files, "link.in", "link.ans", "feedback") +
                                        "/ < " + quoted(files / "team.out"),
                                    files.directory);
    EXPECT_EQ(result.exit_status, 42) << result.standard_error;
  }
  for (const build& checker : testlib_checkers) {
    SCOPED_TRACE(checker.name);
    judging_files files(problem, accepted_answer);
    ASSERT_EQ(mkfifo((files / "pipe.out").c_str(), 0600), 0);
    shell_result result =
        run_shell(call(checker, files, "input.in", "pipe.out", "judge.ans"), files.directory);
    EXPECT_EQ(result.exit_status, 2) << result.standard_error;
  }
}

TEST(Adapters, HelpExplainsEveryOptionAndExitsZero) {
  struct row {
    std::string command;
    std::vector<std::string> mentioned;
  } help_rows[] = {
      {std::string(JUDGE_BINARY) + " validator --help", {"keep_lf", "FEEDBACK_DIR", "42"}},
      {std::string(JUDGE_BINARY) + " testlib --help",
       {"--testset", "--group", "--keep-lf", "REPORT", "-appes"}},
      {std::string(JUDGE_BINARY) + " cms --help", {"--keep-lf", "1.0"}},
      {std::string(TESTLIB_CHECKER) + " --help", {"--testset", "-appes"}},
      {std::string(CMS_CHECKER) + " --help", {"--keep-lf"}},
  };
  for (const row& r : help_rows) {
    SCOPED_TRACE(r.command);
    scratch_directory directory;
    shell_result result = run_shell(r.command, directory);
    EXPECT_EQ(result.exit_status, 0);
    for (const std::string& word : r.mentioned)
      EXPECT_NE(result.standard_output.find(word), std::string::npos) << word;
  }
}

TEST(Adapters, LeaveNoScratchDirectoryBehind) {
  for (const build& checker : testlib_checkers) {
    SCOPED_TRACE(checker.name);
    judging_files files(problem, accepted_answer);
    std::filesystem::create_directory(files / "tmp");
    shell_result result = run_shell(
        "TMPDIR=" + quoted(files / "tmp") + " " +
            call(checker, files, "input.in", "team.out", "judge.ans"),
        files.directory);
    EXPECT_EQ(result.exit_status, 0) << result.standard_error;
    EXPECT_TRUE(std::filesystem::is_empty(files / "tmp"));
  }
}

}  // namespace
