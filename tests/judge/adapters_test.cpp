// The adapters run as their judging systems run them: real files, the real
// checker, the team output on standard input for the validator, and the
// verdict read from the exit status, standard output, standard error and the
// feedback directory.
#include <gtest/gtest.h>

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
  judging_files(const std::string& input, const std::string& team_answer) {
    directory.write("input.in", input);
    directory.write("judge.ans", reference);
    directory.write("team.out", team_answer);
    std::filesystem::create_directory(directory.path() / "feedback");
  }
  std::filesystem::path operator/(const std::string& name) const { return directory.path() / name; }
};

// The command line "judge MODE 'file' 'file'..." for files of the case.
template <typename... Names>
std::string adapter(const std::string& mode, const judging_files& files, const Names&... names) {
  std::string command = std::string(JUDGE_BINARY) + " " + mode;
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
    {"accepted", problem, crlf({"2", "Cy 30", "Ann 120", "150"}), 42, "AC: accepted", 0, "ok ",
     "1.0\n"},
    {"conflicting pair", problem, crlf({"2", "Ann 120", "Bob 75", "195"}), 43,
     "WA: answer line 3: Bob conflicts with Ann; conflict lines: 1 2\n1 2\n", 1,
     "wrong answer ", "0.0\n"},
    {"count differs", problem, crlf({"1", "Cy 30", "30"}), 43, "WA: count: the answer lists 1", 1,
     "wrong answer ", "0.0\n"},
    {"empty team output", problem, "", 43, "WA: count: the answer lists 0", 1, "wrong answer ",
     "0.0\n"},
    {"malformed number in the answer", problem, crlf({"2", "Cy 3O", "Ann 120", "150"}), 43,
     "PE: ", 2, "wrong output format ", "0.0\n"},
    {"malformed number in the problem input",
     crlf({"1000", "3", "Ann 12O", "Bob 75", "Cy 30", "0 0"}), crlf({"2", "Cy 30", "Ann 120", "150"}),
     1, "JE: ", 3, "FAIL ", ""},
};

TEST(ValidatorAdapter, JudgesTheTeamOutputFromStandardInput) {
  for (const adapter_row& row : rows) {
    SCOPED_TRACE(row.name);
    judging_files files(row.input, row.team_answer);
    // As the judging system calls it: the feedback directory with its path
    // separator, the validator flags after it, the team output on stdin.
    shell_result result = run_shell(adapter("validator", files, "input.in", "judge.ans") + " " +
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

TEST(ValidatorAdapter, AWrongCommandLineOrFeedbackDirectoryIsAJudgeError) {
  judging_files files(problem, "");
  shell_result too_few =
      run_shell(adapter("validator", files, "input.in") + " < /dev/null", files.directory);
  EXPECT_NE(too_few.exit_status, 42);
  EXPECT_NE(too_few.exit_status, 43);
  EXPECT_NE(too_few.standard_error.find("usage"), std::string::npos);

  shell_result no_feedback = run_shell(
      adapter("validator", files, "input.in", "judge.ans", "absent") + "/ < /dev/null",
      files.directory);
  EXPECT_EQ(no_feedback.exit_status, 1);
  EXPECT_NE(no_feedback.standard_error.find("judgemessage.txt"), std::string::npos);
}

TEST(TestlibAdapter, MapsTheVerdictToItsExitStatus) {
  for (const adapter_row& row : rows) {
    SCOPED_TRACE(row.name);
    judging_files files(row.input, row.team_answer);
    shell_result result =
        run_shell(adapter("testlib", files, "input.in", "team.out", "judge.ans"), files.directory);
    EXPECT_EQ(result.exit_status, row.testlib_status);
    EXPECT_EQ(result.standard_error.rfind(row.testlib_message, 0), 0u) << result.standard_error;
    EXPECT_EQ(std::count(result.standard_error.begin(), result.standard_error.end(), '\n'), 1);
  }
}

TEST(TestlibAdapter, AMissingOutputIsAPresentationErrorAndAMissingAnswerAFailure) {
  judging_files files(problem, "");
  shell_result no_output =
      run_shell(adapter("testlib", files, "input.in", "absent.out", "judge.ans"), files.directory);
  EXPECT_EQ(no_output.exit_status, 2) << no_output.standard_error;
  shell_result no_answer =
      run_shell(adapter("testlib", files, "input.in", "team.out", "absent.ans"), files.directory);
  EXPECT_EQ(no_answer.exit_status, 3);
  EXPECT_EQ(no_answer.standard_error.rfind("FAIL ", 0), 0u) << no_answer.standard_error;
}

TEST(CmsAdapter, WritesTheScoreAndOneMessageLine) {
  for (const adapter_row& row : rows) {
    SCOPED_TRACE(row.name);
    judging_files files(row.input, row.team_answer);
    shell_result result =
        run_shell(adapter("cms", files, "input.in", "judge.ans", "team.out"), files.directory);
    EXPECT_EQ(result.standard_output, row.cms_score);
    EXPECT_EQ(result.exit_status, std::string(row.cms_score).empty() ? 1 : 0);
    EXPECT_EQ(std::count(result.standard_error.begin(), result.standard_error.end(), '\n'), 1)
        << result.standard_error;
  }
}

TEST(Adapters, LeaveNoScratchDirectoryBehind) {
  judging_files files(problem, crlf({"2", "Cy 30", "Ann 120", "150"}));
  std::filesystem::create_directory(files / "tmp");
  shell_result result =
      run_shell("TMPDIR=" + quoted(files / "tmp") + " " +
                    adapter("testlib", files, "input.in", "team.out", "judge.ans"),
                files.directory);
  EXPECT_EQ(result.exit_status, 0) << result.standard_error;
  EXPECT_TRUE(std::filesystem::is_empty(files / "tmp"));
}

}  // namespace
