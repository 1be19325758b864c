// judge_test, one test's life cycle, with the real checker: the answer from
// korlane.out or from standard output, what a kept scratch space holds, and
// what the program's standard error gives the report.
#include "judge_test.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using judge::verdict;
using testing_support::scratch_directory;

// The first line, 100, is what the row about standard input looks for; its carriage return has to
// be taken off before grep -x can match the whole line.
constexpr const char* problem_input = "100\r\n1\r\nSolo 50\r\n0 0\r\n";
constexpr const char* reference = "1\r\nSolo 50\r\n50\r\n";
// The doubled backslashes leave \r and \n for the shell's printf to turn into bytes. There is no
// redirection, so the answer goes to standard output unless a test appends one.
constexpr const char* answer = "printf '1\\r\\nSolo 50\\r\\n50\\r\\n'";

// A test set of one test, number 7, and a $TMPDIR of its own for the
// scratch space, which must be empty again at the end.
class JudgeTest : public testing::Test {
 protected:
  void SetUp() override {
    set_.write("7.in", problem_input);
    set_.write("7.ans", reference);
    // This must come before a test makes its scratch_space, which then lies in temporary_, where
    // the tests look for what is left or kept.
    setenv("TMPDIR", temporary_.path().c_str(), 1);
  }
  void TearDown() override { unsetenv("TMPDIR"); }

  judge::test_case test() const {
    // The 7 comes back in the kept files, as the directory 7 and in the name KORLANE7.OUT.
    return judge::test_case{7, "7", "", set_.path() / "7.in", set_.path() / "7.ans", std::nullopt};
  }
  const scratch_directory& temporary() const { return temporary_; }

 private:
  scratch_directory set_;
  scratch_directory temporary_;
};

judge::test_settings settings_for(const std::string& script, bool stdio) {
  judge::test_settings settings;
  settings.program = {"/bin/sh", "-c", script};
  settings.checker = CHECKER_BINARY;
  settings.limits.wall = 10s;
  settings.limits.cpu = 5s;
  // The correct answer has 16 bytes and fits easily, while yes passes 1000 at once. Standard error
  // is not held to this limit: a script below writes over 100,000 bytes there and still ends with
  // its own exit status.
  settings.limits.file_bytes = 1000;
  settings.stdio = stdio;
  return settings;
}

TEST_F(JudgeTest, TheAnswerComesFromKorlaneOutOrFromStandardOutput) {
  struct row {
    const char* name;
    std::string script;
    bool stdio;
    verdict expected;
  };
  // An answer in the wrong place gives a different verdict in each mode: in file mode there is no
  // korlane.out at all, a presentation error, but with stdio there is an empty output, a wrong
  // answer.
  const row rows[] = {
      {"korlane.out in file mode", std::string(answer) + " > korlane.out", false,
       verdict::accepted},
      {"standard output with stdio", answer, true, verdict::accepted},
      {"the input on standard input",
       "tr -d '\\r' | head -n 1 | grep -qx 100 && " + std::string(answer), true, verdict::accepted},
      {"standard output is not the answer in file mode", answer, false,
       verdict::presentation_error},
      {"korlane.out is not the answer with stdio", std::string(answer) + " > korlane.out", true,
       verdict::wrong_answer},
      {"standard output beyond the output limit", "exec yes", true, verdict::runtime_error},
  };
  {
    judge::scratch_space space;
    ASSERT_TRUE(space.made());
    // Declared after the space it refers to, so it is destroyed first; both are gone before the
    // check below that $TMPDIR is empty. The rows share it and the test number, so a korlane.out
    // surviving from the first row could turn the fourth row's presentation error into an
    // acceptance.
    judge::test_directories directories(space);
    for (const row& each : rows) {
      SCOPED_TRACE(each.name);
      judge::test_report report =
          judge::judge_test(test(), judge::read_test_files(test()), settings_for(each.script, each.stdio), directories);
      EXPECT_EQ(report.result, each.expected) << report.message;
    }
  }
  EXPECT_TRUE(fs::is_empty(temporary().path()));
}

TEST_F(JudgeTest, AKeptScratchSpaceHoldsTheTestsFilesAndStreams) {
  judge::scratch_space space;
  space.keep();
  {
    // The directories end with this block, before the files are looked at, while the space lives
    // on because its path is still needed.
    judge::test_directories directories(space);
    judge::test_report report = judge::judge_test(
        test(), judge::read_test_files(test()),
        settings_for(std::string(answer) + " > korlane.out; echo to-out; echo to-err >&2", false),
        directories);
    EXPECT_EQ(report.result, verdict::accepted) << report.message;
  }
  fs::path kept = space.path() / "7";
  // The standard output is kept in file mode too, although the verdict does not come from it.
  EXPECT_EQ(temporary().read(fs::relative(kept / "stdout", temporary().path())), "to-out\n");
  EXPECT_EQ(temporary().read(fs::relative(kept / "stderr", temporary().path())), "to-err\n");
  EXPECT_TRUE(fs::exists(kept / "run" / "korlane.in"));
  EXPECT_TRUE(fs::exists(kept / "run" / "korlane.out"));
  // The checker's files lie in check, apart from run, where the program wrote its own korlane.out.
  EXPECT_TRUE(fs::exists(kept / "check" / "KORLANE.OUT"));
  EXPECT_TRUE(fs::exists(kept / "check" / "KORLANE7.OUT"));
}

TEST_F(JudgeTest, TheReportKeepsTheStartAndTheEndOfStandardError) {
  {
    judge::scratch_space space;
    judge::test_directories directories(space);
    judge::test_report report = judge::judge_test(
        test(), judge::read_test_files(test()),
        settings_for("echo Traceback >&2; head -c 100000 /dev/zero | tr '\\0' x >&2; "
                     "printf '\\n  File x, line 3\\nValueError: bad\\n' >&2; exit 1",
                     false),
        directories);
    EXPECT_EQ(report.result, verdict::runtime_error);
    EXPECT_EQ(report.message, "exit status 1");
    // The script writes 100,044 bytes. The start keeps 65,536 of them, the 10 of the Traceback
    // line and then only x, so the closing lines can be found only in the separately kept end, of
    // at most 4096 bytes; what lies between is dropped.
    EXPECT_EQ(report.standard_error.size(), 64u * 1024);
    EXPECT_EQ(report.standard_error.substr(0, 10), "Traceback\n");
    EXPECT_TRUE(report.standard_error_end.ends_with("line 3\nValueError: bad\n"))
        << report.standard_error_end;
    EXPECT_LE(report.standard_error_end.size(), 4096u);
    std::string row = judge::table_row(report);
    // The row shows the last line of standard error, which has to come from the kept end: the
    // start breaks off among the x.
    EXPECT_NE(row.find("exit status 1; stderr: ValueError: bad"), std::string::npos) << row;
  }
}

}  // namespace
