// `judge lint`: each layout fault of a problem input or a reference answer is
// named with its file and line; the bundled example set has none.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "lint.h"
#include "crlf_lines.h"
#include "judge_command.h"
#include "scratch_directory.h"

namespace {

using judge::lint_fault;
using testing_support::crlf;
using testing_support::scratch_directory;

struct fault_row {
  const char* name;
  std::string bytes;
  int line;                  // where the one fault is
  const char* message_part;  // a part of its message
};

void expect_one_fault(const judge::file_lint& lint, const fault_row& row) {
  const std::vector<lint_fault>& faults = lint.faults;
  EXPECT_EQ(lint.fault_count, faults.size());
  ASSERT_EQ(faults.size(), 1u) << [&] {
    std::string all;
    for (const lint_fault& fault : faults) all += judge::describe(fault) + "\n";
    return all;
  }();
  EXPECT_EQ(faults[0].file, "case.in");
  EXPECT_EQ(faults[0].line, row.line);
  EXPECT_NE(faults[0].message.find(row.message_part), std::string::npos) << faults[0].message;
}

TEST(LintProblemInput, AcceptsTheLayoutWithAndWithoutItsOptionalParts) {
  for (const std::string& bytes :
       {crlf({"60", "3", "Ann 120", "Bob 75", "Cy -32768", "1 2", "3 1", "0 0"}),
        crlf({"-2147483648", "1", "Ann 32767", "0 0"}) + "\x1a",
        crlf({"$10", "2", "Ann\t 1  trailing text", "ABCDEFGHIJKLMNO 2", "+1 2", "0 0"})}) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(judge::lint_problem_input("case.in", bytes).fault_count, 0u);
  }
}

TEST(LintProblemInput, NamesEachFaultWithItsLine) {
  std::string ninety_nine_pairs;
  for (int i = 0; i < 99; ++i) ninety_nine_pairs += "1 2\r\n";
  const fault_row rows[] = {
      {"LF alone", "60\n3\nAnn 120\nBob 75\nCy 10\n1 2\n0 0\n", 1, "LF alone"},
      {"CR alone", crlf({"60", "3", "Ann 120"}) + "Bob 75\r" + crlf({"Cy 10", "0 0"}), 4,
       "CR alone"},
      {"last line without its line end", crlf({"60", "1", "Ann 1"}) + "0 0", 4, "no CR LF"},
      {"empty line", crlf({"60", "1", "Ann 1", "", "0 0"}), 4, "empty line"},
      {"budget not a number", crlf({"6O", "1", "Ann 1", "0 0"}), 1, "not a number"},
      {"two numbers on the budget line", crlf({"60 3", "1", "Ann 1", "0 0"}), 1, "one number"},
      {"roster size 0", crlf({"60", "0", "0 0"}), 2, "outside 1 to 100"},
      {"roster size 101", crlf({"60", "101", "Ann 1", "0 0"}), 2, "outside 1 to 100"},
      {"fewer roster lines than the size", crlf({"60", "3", "Ann 1", "Bob 2"}), 4,
       "ends after 2 roster lines"},
      {"roster line without a space", crlf({"60", "2", "Ann", "Bob 2", "0 0"}), 3, "no space"},
      {"roster line without a salary", crlf({"60", "2", "Ann ", "Bob 2", "0 0"}), 3,
       "no salary"},
      {"salary 32768", crlf({"60", "2", "Ann 32768", "Bob 2", "0 0"}), 3, "16-bit"},
      {"salary -32769", crlf({"60", "2", "Ann 1", "Bob -32769", "0 0"}), 4, "16-bit"},
      {"salary $FFFF", crlf({"60", "1", "Ann $FFFF", "0 0"}), 3, "16-bit"},
      {"name with a byte 26", crlf({"60", "2", "An\x1an 1", "Bob 2", "0 0"}), 3, "byte 26"},
      {"names equal in 15 bytes", crlf({"60", "2", "ABCDEFGHIJKLMNOx 1", "ABCDEFGHIJKLMNOy 2",
                                        "0 0"}),
       4, "line 3"},
      {"100 pair lines", crlf({"60", "2", "Ann 1", "Bob 2"}) + ninety_nine_pairs + "1 2\r\n" +
                             crlf({"0 0"}),
       104, "more than 99"},
      {"pair number above the roster size", crlf({"60", "2", "Ann 1", "Bob 2", "1 3", "0 0"}), 5,
       "3 is outside 1 to 2"},
      {"pair number 0 beside another", crlf({"60", "2", "Ann 1", "Bob 2", "0 2", "0 0"}), 5,
       "0 is outside 1 to 2"},
      {"pair line of one number", crlf({"60", "2", "Ann 1", "Bob 2", "1", "0 0"}), 5,
       "two numbers"},
      {"no terminating line", crlf({"60", "2", "Ann 1", "Bob 2", "1 2"}), 5,
       "no terminating line"},
      {"line after the terminating line", crlf({"60", "2", "Ann 1", "Bob 2", "0 0", "1 2"}), 6,
       "after the terminating line"},
      {"bytes after the end mark", crlf({"60", "1", "Ann 1", "0 0"}) + "\x1a\r\n", 5,
       "after the end mark"},
      {"end mark within a pair line", crlf({"60", "2", "Ann 1", "Bob 2", "1\x1a 2", "0 0"}), 5,
       "byte 26"},
      {"number token of 33 bytes", crlf({std::string(33, '0'), "1", "Ann 1", "0 0"}), 1,
       "longer than 32 bytes"},
  };
  for (const fault_row& row : rows) {
    SCOPED_TRACE(row.name);
    expect_one_fault(judge::lint_problem_input("case.in", row.bytes), row);
  }
}

TEST(LintReferenceAnswer, AcceptsCountListedLinesAndTotal) {
  for (const std::string& bytes : {crlf({"2", "Ann 120", "Bob 75", "195"}), crlf({"0", "0"}),
                                   crlf({"1", "anything at all", "-5536"}) + "\x1a"}) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(judge::lint_reference_answer("case.in", bytes).fault_count, 0u);
  }
}

TEST(LintReferenceAnswer, NamesEachFaultWithItsLine) {
  const fault_row rows[] = {
      {"empty file", "", 0, "empty"},
      {"LF alone", "1\nAnn 120\n120\n", 1, "LF alone"},
      {"count not a number", crlf({"two", "Ann 1", "Bob 2", "3"}), 1, "not a number"},
      {"negative count", crlf({"-1", "0"}), 1, "outside 0 to 100"},
      {"no total line", crlf({"2", "Ann 120", "Bob 75"}), 3, "before the total line"},
      {"count one short: a listed line where the total belongs",
       crlf({"1", "Ann 120", "Bob 75", "195"}), 3, "one number"},
      {"count one too many: a line after the total", crlf({"2", "Ann 120", "Bob 75", "195", "7"}),
       5, "after the total line"},
      {"count 1 and nothing after it", crlf({"1"}), 1,
       "after the count 1 come 0 lines, where 1 listed line and the total line belong"},
      {"a line after the total of one listed line", crlf({"1", "Ann 1", "1", "7"}), 4,
       "the count says 1 listed line"},
  };
  for (const fault_row& row : rows) {
    SCOPED_TRACE(row.name);
    expect_one_fault(judge::lint_reference_answer("case.in", row.bytes), row);
  }
}

std::string repeated(std::string_view text, int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += text;
  return all;
}

TEST(LintProblemInput, KeepsTheFirstFaultsAndCountsTheRest) {
  struct row {
    const char* name;
    std::string bytes;
    std::size_t fault_count;
    int first_line;
    const char* first_message;
  };
  const row rows[] = {
      {"a million empty lines among the pairs",
       crlf({"60", "1", "Ann 1"}) + repeated("\r\n", 1'000'000) + crlf({"0 0"}),
       1'000'000, 4, "empty line"},
      {"LF alone, then many empty lines: the line ends are named first",
       "60\n1\nAnn 1\n" + repeated("\n", 100'000) + "0 0\n", 100'001, 1, "LF alone"},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    judge::file_lint lint = judge::lint_problem_input("case.in", test.bytes);
    EXPECT_EQ(lint.fault_count, test.fault_count);
    ASSERT_EQ(lint.faults.size(), judge::faults_kept_per_file);
    EXPECT_EQ(lint.faults[0].line, test.first_line);
    EXPECT_NE(lint.faults[0].message.find(test.first_message), std::string::npos);
  }
}

// judge lint with its standard error folded into its standard output, under
// a time limit: a lint that blocks fails the test instead of hanging it.
testing_support::judge_outcome run_lint(const std::vector<std::string>& arguments,
                                        const std::filesystem::path& directory) {
  testing_support::judge_command command{{"lint"}};
  command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
  command.seconds = 60;
  testing_support::judge_outcome result = testing_support::run_judge(directory, command);
  result.standard_output += result.standard_error;
  return result;
}

TEST(LintCommand, NamesFilesThatAreNotRegularOrTooLargeWithoutWaitingOnThem) {
  scratch_directory set;
  const std::string input = crlf({"60", "1", "Ann 1", "0 0"});
  const std::string answer = crlf({"1", "Ann 1", "1"});
  const std::filesystem::path dir = set.path();
  for (int test = 1; test <= 6; ++test) {
    set.write(std::to_string(test) + ".in", input);
    set.write(std::to_string(test) + ".ans", answer);
  }
  std::filesystem::remove(dir / "1.in");
  ASSERT_EQ(mkfifo((dir / "1.in").c_str(), 0644), 0);
  std::filesystem::remove(dir / "2.ans");
  ASSERT_EQ(mkfifo((dir / "2.ans").c_str(), 0644), 0);
  std::filesystem::remove(dir / "3.in");
  std::filesystem::create_directory(dir / "3.in");
  std::filesystem::remove(dir / "4.in");
  std::filesystem::create_symlink("/dev/zero", dir / "4.in");
  std::filesystem::resize_file(dir / "5.ans", 17 * 1024 * 1024);
  // 10 MB of empty lines: within the size limit, one fault per line.
  set.write("6.in", crlf({"60", "1", "Ann 1"}) + repeated("\r\n", 5'000'000) + crlf({"0 0"}));

  testing_support::judge_outcome result = run_lint({dir.string()}, dir);
  EXPECT_EQ(result.exit_status, 1) << result.standard_output;
  const std::string& out = result.standard_output;
  for (const std::string& expected :
       {(dir / "1.in").string() + ": a FIFO, not a regular file\n",
        (dir / "2.ans").string() + ": a FIFO, not a regular file\n",
        (dir / "3.in").string() + ": a directory, not a regular file\n",
        (dir / "4.in").string() + ": a character device, not a regular file\n",
        (dir / "5.ans").string() + ": larger than 16 MiB, the limit for a test file\n",
        (dir / "6.in").string() + ":4: empty line\n",
        (dir / "6.in").string() + ": 4999980 more faults not shown\n",
        std::string(": 5000005 faults\n")}) {
    EXPECT_NE(out.find(expected), std::string::npos) << expected << " in\n" << out;
  }
}

// "0000000001.in" and "1.ans" are halves of two tests, each a fault; a
// file in another letter case is named.
TEST(LintCommand, TakesTestNamesAsTheyAreAndNamesFilesOfNoTest) {
  scratch_directory set;
  set.write("0000000001.in", crlf({"60", "1", "Ann 1", "0 0"}));
  set.write("1.ans", crlf({"1", "Ann 1", "1"}));
  set.write("2.IN", crlf({"60", "1", "Ann 1", "0 0"}));
  testing_support::judge_outcome result = run_lint({set.path().string()}, set.path());
  EXPECT_EQ(result.exit_status, 1) << result.standard_output;
  EXPECT_NE(result.standard_output.find("1.in: missing: the test has no problem input"),
            std::string::npos)
      << result.standard_output;
  EXPECT_NE(result.standard_output.find("0000000001.ans: missing: the test has no reference"),
            std::string::npos)
      << result.standard_output;
  EXPECT_NE(result.standard_output.find("lint: warning: " + (set.path() / "2.IN").string() +
                                        ": not part of a test"),
            std::string::npos)
      << result.standard_output;
}

TEST(LintCommand, TakesAProblemDirectory) {
  scratch_directory directory;
  testing_support::judge_outcome result =
      run_lint({EXAMPLES_DIRECTORY "/problem"}, directory.path());
  EXPECT_EQ(result.exit_status, 0) << result.standard_output;
  EXPECT_NE(result.standard_output.find("no faults"), std::string::npos);
}

// --fix-line-ends writes CR LF copies of every test file at the same paths,
// lints them, and leaves the test set as it was.
TEST(LintCommand, FixLineEndsWritesCrLfCopies) {
  scratch_directory work;
  std::filesystem::create_directories(work.path() / "problem/data/secret");
  std::filesystem::create_directories(work.path() / "problem/data/sample");
  work.write("problem/data/secret/1.in", "60\n1\nAnn 1\r\n0 0\n");
  work.write("problem/data/secret/1.ans", crlf({"1", "Ann 1", "1"}));
  work.write("problem/data/sample/s.in", crlf({"60", "1", "Ann 1", "0 0"}));
  work.write("problem/data/sample/s.ans", "1\nAnn 1\n1\n");
  testing_support::judge_outcome before = run_lint({"problem"}, work.path());
  EXPECT_EQ(before.exit_status, 1) << before.standard_output;

  testing_support::judge_outcome fixed =
      run_lint({"problem", "--fix-line-ends", "fixed"}, work.path());
  EXPECT_EQ(fixed.exit_status, 0) << fixed.standard_output;
  EXPECT_NE(fixed.standard_output.find("lint: wrote fixed: 2 files with each LF alone made CR LF, "
                                       "2 files copied as they were\n"),
            std::string::npos)
      << fixed.standard_output;
  EXPECT_NE(fixed.standard_output.find("lint: fixed: no faults"), std::string::npos)
      << fixed.standard_output;
  EXPECT_EQ(work.read("fixed/data/secret/1.in"), crlf({"60", "1", "Ann 1", "0 0"}));
  EXPECT_EQ(work.read("fixed/data/sample/s.ans"), crlf({"1", "Ann 1", "1"}));
  EXPECT_EQ(work.read("problem/data/secret/1.in"), "60\n1\nAnn 1\r\n0 0\n");

  // A directory that holds something already is not written into.
  testing_support::judge_outcome refused =
      run_lint({"problem", "--fix-line-ends", "fixed"}, work.path());
  EXPECT_EQ(refused.exit_status, 2);
  EXPECT_EQ(run_lint({"problem", "--fix-line-ends"}, work.path()).exit_status, 2);
}

TEST(LintCommand, PassesTheExampleSet) {
  scratch_directory directory;
  testing_support::judge_outcome result =
      run_lint({EXAMPLES_DIRECTORY "/testset"}, directory.path());
  EXPECT_EQ(result.exit_status, 0) << result.standard_output;
  EXPECT_NE(result.standard_output.find("no faults"), std::string::npos);
}

TEST(LintCommand, ListsFaultsOfEveryFileAndFails) {
  scratch_directory set;
  set.write("1.in", crlf({"60", "1", "Ann 1", "0 0"}));
  set.write("1.ans", crlf({"1", "Ann 1", "1"}));
  set.write("2.in", "60\n1\nAnn 1\n0 0\n");
  set.write("2.ans", crlf({"0"}));
  set.write("3.in", crlf({"60", "1", "Ann 1", "0 0"}));
  testing_support::judge_outcome result = run_lint({set.path().string()}, set.path());
  EXPECT_EQ(result.exit_status, 1);
  const std::string& out = result.standard_output;
  EXPECT_NE(out.find((set.path() / "2.in").string() + ":1: line ends with LF alone"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find((set.path() / "2.ans").string() + ":1: the file ends before the total"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find((set.path() / "3.ans").string() + ": missing"), std::string::npos) << out;
  EXPECT_EQ(out.find((set.path() / "1.in").string()), std::string::npos) << out;
  EXPECT_EQ(out.find((set.path() / "1.ans").string()), std::string::npos) << out;
  EXPECT_NE(out.find(": 3 faults"), std::string::npos) << out;
}

TEST(LintCommand, RejectsAMissingOrEmptyTestSetAsRunDoes) {
  scratch_directory empty;
  for (const std::string& directory : {(empty.path() / "absent").string(), empty.path().string()}) {
    SCOPED_TRACE(directory);
    testing_support::judge_outcome result = run_lint({directory}, empty.path());
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_NE(result.standard_output.find("judge lint: test set " + directory),
              std::string::npos)
        << result.standard_output;
  }
}

TEST(LintCommand, ExplainsItselfAndNamesAWrongCommandLineInOneLine) {
  scratch_directory directory;
  struct row {
    const char* name;
    std::vector<std::string> arguments;
    int exit_status;
    std::string output;  // all of it, or for --help a part
  };
  const std::vector<row> rows = {
      {"no test set", {}, 2, "judge lint: no test set given (see judge lint --help)\n"},
      {"checker without its path", {"set", "--checker"}, 2,
       "judge lint: --checker needs a value (see judge lint --help)\n"},
      {"unknown option", {"--fast", "set"}, 2,
       "judge lint: unknown option --fast (see judge lint --help)\n"},
      {"two test sets", {"one", "two"}, 2,
       "judge lint: unexpected argument 'two' (see judge lint --help)\n"},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    testing_support::judge_outcome result = run_lint(test.arguments, directory.path());
    EXPECT_EQ(result.exit_status, test.exit_status);
    EXPECT_EQ(result.standard_output, test.output);
  }
  for (const char* help : {"--help", "-h"}) {
    SCOPED_TRACE(help);
    testing_support::judge_outcome result = run_lint({"set", help}, directory.path());
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(result.standard_output.starts_with("usage: judge lint TESTSET"));
    EXPECT_NE(result.standard_output.find("--checker"), std::string::npos);
    EXPECT_NE(result.standard_output.find("--help"), std::string::npos);
    EXPECT_NE(result.standard_output.find("exit status"), std::string::npos);
  }
}

TEST(LintCommand, WarnsOfEachReferenceTheCheckerDoesNotAcceptAsItsOwnAnswer) {
  scratch_directory set;
  const std::string roster = crlf({"60", "3", "Ann 10", "Bob 20", "Cy 30", "1 2", "0 0"});
  set.write("1.in", roster);
  set.write("1.ans", crlf({"2", "Ann 10", "Cy 30", "40"}));
  set.write("2.in", roster);
  set.write("2.ans", crlf({"2", "Ann 10", "Cy 30", "41"}));
  testing_support::judge_outcome result = run_lint({set.path().string()}, set.path());
  EXPECT_EQ(result.exit_status, 0) << result.standard_output;
  EXPECT_NE(result.standard_output.find((set.path() / "2.ans").string() +
                                        ": warning: not accepted as its own answer (WA): total"),
            std::string::npos)
      << result.standard_output;
  EXPECT_EQ(result.standard_output.find((set.path() / "1.ans").string()), std::string::npos)
      << result.standard_output;
  EXPECT_NE(result.standard_output.find(": no faults, 1 warning\n"), std::string::npos)
      << result.standard_output;

  const std::string missing = (set.path() / "no-checker").string();
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{set.path().string(), "--checker", missing},
                                             {"--checker=" + missing, set.path().string()}}) {
    SCOPED_TRACE(arguments[0]);
    result = run_lint(arguments, set.path());
    EXPECT_EQ(result.exit_status, 0) << result.standard_output;
    EXPECT_NE(result.standard_output.find("warning: the references were not judged with " +
                                          missing + ": "),
              std::string::npos)
        << result.standard_output;
  }
}

}  // namespace
