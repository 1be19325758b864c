// run_checker with the real checkers: each way an answer and the judges'
// files can be, the verdict the harness gives for it and the reason it shows.
#include "checker_run.h"
#include "checker_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "checker_reason_cases.h"
#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using judge::verdict;
using testing_support::checker_reason_cases;
using testing_support::masked_location;
using testing_support::reference;
using testing_support::roster;
using testing_support::scratch_directory;

// Runs checker on the files of a case, written into a scratch directory of
// their own, in a fresh checking directory.
judge::checker_outcome check(const fs::path& checker, const std::string& problem_input,
                             const std::optional<std::string>& answer,
                             const std::string& reference_text) {
  // Two directories are needed: `files` holds the originals under neutral names, and `directory`
  // starts empty, as an entry already there under a name that run_checker wants to create makes
  // the run a judge error.
  scratch_directory files;
  scratch_directory directory;
  files.write("input", problem_input);
  files.write("reference", reference_text);
  // The answer starts as none and gets a path only if there is one. A path to a missing file would
  // be a different case, with the message "No such file or directory" in place of "no answer file
  // written".
  judge::checker_files placed{files.path() / "input", std::nullopt, files.path() / "reference"};
  if (answer) {
    files.write("answer", *answer);
    placed.answer = files.path() / "answer";
  }
  judge::checker_outcome outcome = judge::run_checker(checker, 7, placed, directory.path());
  // The 7 passed to run_checker returns in this name. The file must be there after each run, also
  // where no answer was given or the checker stopped on an error.
  EXPECT_TRUE(directory.contains("KORLANE7.OUT"));
  return outcome;
}

TEST(CheckerRun, EachCauseGivesItsVerdictAndReason) {
  for (const auto& test : checker_reason_cases) {
    SCOPED_TRACE(test.name);
    // This checker gives its reason itself, which is why the expected messages can name lines and
    // employees.
    judge::checker_outcome outcome =
        check(CHECKER_EXPLAIN_BINARY, test.problem_input, test.answer, test.reference);
    EXPECT_EQ(judge::verdict_name(outcome.result), test.verdict);
    EXPECT_EQ(masked_location(outcome.message), test.message);
  }
}

// The plain checker gives no reason: its status and error stop line alone
// decide, with a second run on an empty answer for an error stop.
TEST(CheckerRun, ACheckerWithoutReasonsIsJudgedByItsStatus) {
  struct row {
    const char* name;
    std::string problem_input;
    std::optional<std::string> answer;
    std::string reference;
    verdict expected;
    const char* message;
    // An empty string demands that the checker printed nothing, while nullptr leaves the output
    // unchecked, as for the error stops, whose line holds an address that varies.
    const char* checker_output;
  };
  // In the conflict row 10 + 20 = 30 is the right total and the count is 2 as in the reference, so
  // the pair alone causes the rejection. In the last row both the answer and the roster are
  // malformed, and the judges' file has to take the blame.
  const row rows[] = {
      {"accepted", roster, "2\r\nCy 30\r\nAnn 10\r\n40\r\n", reference, verdict::accepted,
       "accepted", ""},
      {"conflict lines are kept", roster, "2\r\nAnn 10\r\nBob 20\r\n30\r\n", reference,
       verdict::wrong_answer, "rejected; conflicts: 1 2", "1 2\r\n"},
      {"wrong count", roster, "1\r\nAnn 10\r\n10\r\n", reference, verdict::wrong_answer, "rejected",
       ""},
      {"malformed number in the answer", roster, "2\r\nAnn 10\r\nCy 30\r\n4O\r\n", reference,
       verdict::presentation_error,
       "the checker cannot read the answer: Runtime error 106 at XXXX:XXXX. "
       "(invalid number)",
       nullptr},
      {"no answer file", roster, std::nullopt, reference, verdict::presentation_error,
       "no answer file written; Runtime error 002 at XXXX:XXXX. (file not "
       "found)",
       nullptr},
      {"malformed reference", roster, "2\r\nAnn 10\r\nCy 30\r\n40\r\n", "two\r\n",
       verdict::judge_error,
       "the checker stops on the judges' files: Runtime error 106 at "
       "XXXX:XXXX. (invalid "
       "number)",
       nullptr},
      {"malformed problem input with a malformed answer", "60\r\n1\r\nAnn ten\r\n0 0\r\n", "x\r\n",
       "0\r\n0\r\n", verdict::judge_error,
       "the checker stops on the judges' files: Runtime error 106 at "
       "XXXX:XXXX. (invalid "
       "number)",
       nullptr},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    judge::checker_outcome outcome =
        check(CHECKER_BINARY, test.problem_input, test.answer, test.reference);
    // Both sides go through verdict_name so that a failure prints the verdicts as words.
    EXPECT_EQ(judge::verdict_name(outcome.result), judge::verdict_name(test.expected));
    EXPECT_EQ(masked_location(outcome.message), test.message);
    if (test.checker_output != nullptr) {
      EXPECT_EQ(outcome.checker_output, test.checker_output);
    }
  }
}

// Only regular files are placed, each as a new entry: an answer that is a
// link, a directory or a pipe is the contestant's fault; a judges' file is
// read as the test set's files are, a link to a regular file followed, and
// any other kind is the judges' fault.
TEST(CheckerRun, OnlyRegularFilesArePlaced) {
  scratch_directory files;
  files.write("input", roster);
  files.write("reference", reference);
  files.write("answer", "2\r\nAnn 10\r\nCy 30\r\n40\r\n");
  // The link leads to a good answer, so its rejection as an answer comes from being a link alone.
  // The same link is accepted as the reference, because the answer's text also serves as one.
  fs::create_symlink(files.path() / "answer", files.path() / "link");
  fs::create_directory(files.path() / "folder");
  // Nothing writes to the pipe, so a plain blocking open of it would hang the test.
  ASSERT_EQ(::mkfifo((files.path() / "pipe").c_str(), 0600), 0);
  const fs::path input = files.path() / "input";
  const fs::path good_reference = files.path() / "reference";
  struct row {
    const char* name;
    // Filled in the order problem input, answer, reference.
    judge::checker_files placed;
    verdict expected;
    std::string message;
  };
  const row rows[] = {
      {"answer is a link",
       {input, files.path() / "link", good_reference},
       verdict::presentation_error,
       "the answer " + (files.path() / "link").string() + ": a symbolic link"},
      {"answer is a directory",
       {input, files.path() / "folder", good_reference},
       verdict::presentation_error,
       "the answer " + (files.path() / "folder").string() + ": not a regular file"},
      {"answer is a pipe",
       {input, files.path() / "pipe", good_reference},
       verdict::presentation_error,
       "the answer " + (files.path() / "pipe").string() + ": not a regular file"},
      {"answer is gone",
       {input, files.path() / "gone", good_reference},
       verdict::presentation_error,
       "the answer " + (files.path() / "gone").string() + ": No such file or directory"},
      {"reference is a link to a regular file",
       {input, files.path() / "answer", files.path() / "link"},
       verdict::accepted,
       "accepted"},
      {"problem input is a pipe",
       {files.path() / "pipe", files.path() / "answer", good_reference},
       verdict::judge_error,
       "the judges' files: " + (files.path() / "pipe").string() + ": a FIFO, not a regular file"},
      {"reference is a directory",
       {input, files.path() / "answer", files.path() / "folder"},
       verdict::judge_error,
       "the judges' files: " + (files.path() / "folder").string() +
           ": a directory, not a regular file"},
      {"reference is gone",
       {input, files.path() / "answer", files.path() / "gone"},
       verdict::judge_error,
       "the judges' files: " + (files.path() / "gone").string() +
           ": cannot be opened: No such file or directory"},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    // A fresh directory for each row, since entries left by the row before would block the new
    // ones, as the end of this test shows.
    scratch_directory directory;
    judge::checker_outcome outcome =
        judge::run_checker(CHECKER_EXPLAIN_BINARY, 1, test.placed, directory.path());
    EXPECT_EQ(judge::verdict_name(outcome.result), judge::verdict_name(test.expected));
    EXPECT_EQ(outcome.message, test.message);
  }

  // An entry already in the directory is never written through.
  scratch_directory directory;
  // The link dangles on purpose. A create that followed it would make `target` and seem to
  // succeed, so the last check below finds out whether the entry was written through.
  fs::create_symlink(files.path() / "target", directory.path() / "KORLANE.IN");
  judge::checker_outcome outcome =
      judge::run_checker(CHECKER_EXPLAIN_BINARY, 1,
                         {input, files.path() / "answer", good_reference}, directory.path());
  EXPECT_EQ(outcome.result, verdict::judge_error);
  EXPECT_NE(outcome.message.find("KORLANE.IN: cannot be created"), std::string::npos) << outcome.message;
  EXPECT_FALSE(fs::exists(files.path() / "target"));
}

TEST(CheckerRun, ACheckerThatCannotRunIsAJudgeError) {
  scratch_directory files;
  scratch_directory directory;
  files.write("input", roster);
  files.write("reference", reference);
  // The reference doubles as the answer, so the files are in order and the missing program is the
  // only fault.
  judge::checker_outcome outcome = judge::run_checker(
      files.path() / "no-checker", 1,
      {files.path() / "input", files.path() / "reference", files.path() / "reference"},
      directory.path());
  EXPECT_EQ(outcome.result, verdict::judge_error);
  EXPECT_EQ(outcome.message, "cannot start the checker: no such program");
}

// A reason that the exit status contradicts is not believed.
TEST(CheckerRun, AReasonMustMatchTheStatus) {
  scratch_directory files;
  files.write("input", roster);
  files.write("reference", reference);
  files.write("answer", "0\r\n0\r\n");
  // The script claims on standard error that the answer is accepted but exits with 2. The message
  // checked below has to name both sides of the contradiction, and the verdict must not be the
  // claimed one.
  files.write("liar",
              "#!/bin/sh\necho 'checker-reason cause=accepted count=0 "
              "sum=0' >&2\nexit 2\n");
  // The written file needs its execute bit, or the run would end at starting the checker and not
  // reach the comparison.
  fs::permissions(files.path() / "liar", fs::perms::owner_all);
  scratch_directory directory;
  judge::checker_outcome outcome = judge::run_checker(
      files.path() / "liar", 1,
      {files.path() / "input", files.path() / "answer", files.path() / "reference"},
      directory.path());
  EXPECT_EQ(outcome.result, verdict::judge_error);
  EXPECT_EQ(outcome.message, "the checker's reason (accepted) does not match its exit status 2");
}

TEST(CheckerRun, ErrorStopLineIsRecognisedOnlyInItsExactForm) {
  struct row {
    const char* output;
    std::optional<int> error;
  };
  // The line must be the last of the output, with a three-digit number, capital hexadecimal digits
  // and the full stop; only its line end may be missing. Output before it does not matter, as in
  // the second row, where 002 reads as 2.
  const row rows[] = {
      {"Runtime error 106 at 1A2B:0031.\r\n", 106},
      {"3 7\r\nRuntime error 002 at FFFF:0000.\r\n", 2},
      {"Runtime error 106 at 1A2B:0031.", 106},
      {"Runtime error 106 at 1a2b:0031.\r\n", std::nullopt},
      {"Runtime error 16 at 1A2B:0031.\r\n", std::nullopt},
      {"Runtime error 106 at 1A2B:0031\r\n", std::nullopt},
      {"Runtime error 106 at 1A2B:0031.\r\n3 7\r\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.output);
    // Compared as optionals, so that having no error stop line stays distinct from an error number
    // of 0.
    EXPECT_EQ(judge::error_stop_number(test.output), test.error);
  }
}

}  // namespace
