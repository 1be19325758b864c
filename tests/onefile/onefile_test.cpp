// The one-file checkers as Polygon and CMS take them: the generated source
// compiles alone, the CMS manager runs alone in its directory, and every
// checker case gets the same verdict, exit status and message from the
// one-file build as from `judge` running the checker binary. The checker's
// code, joined into one file, passes the checker's own case tables, on the
// system's files and on the memory platform the one-file checkers run it on.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "checker_cases.h"
#include "crlf_lines.h"
#include "judge_command.h"
#include "program_run.h"
#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using testing_support::crlf;
using testing_support::run_program;
using testing_support::scratch_directory;

struct shell_result {
  int exit_status = -1;
  std::string standard_output;
  std::string standard_error;
};

shell_result run_shell(const std::string& command, const scratch_directory& directory) {
  testing_support::program_result result =
      run_program("/bin/sh", {"-c", command + " 2>stderr.txt"}, directory.path());
  return {result.exit_status, result.standard_output, directory.read("stderr.txt").value_or("")};
}

// Eight employees; 3 and 7, 5 and 7, 1 and 2 conflict.
const std::string roster = crlf({"1000", "8", "Ann 120", "Bob 75", "Cy 30", "Dee 40", "Eve 50",
                                 "Fay 60", "Gus 70", "Hal 80"});
const std::string problem = roster + crlf({"3 7", "5 7", "1 2", "0 0"});
const std::string cy_eve = crlf({"2", "Cy 30", "Eve 50", "80"});

struct checker_case {
  const char* name;
  std::string input;
  std::string answer;
  std::string reference;
  int testlib_status;  // 0 accepted, 1 wrong answer, 2 wrong output format, 3 failure
};

const checker_case cases[] = {
    {"accepted", problem, cy_eve, cy_eve, 0},
    {"accepted in another order", problem, crlf({"2", "Eve 50", "Cy 30", "80"}), cy_eve, 0},
    {"totals equal modulo 65536", roster + crlf({"0 0"}),
     crlf({"2", "Cy 30", "Eve 50", "65616"}), crlf({"2", "x", "x", "-65456"}), 0},
    {"counts differ", problem, crlf({"1", "Cy 30", "30"}), cy_eve, 1},
    {"a name not in the roster", problem, crlf({"2", "Cyd 30", "Eve 50", "80"}), cy_eve, 1},
    {"a salary not the roster's", problem, crlf({"2", "Cy 31", "Eve 49", "80"}), cy_eve, 1},
    {"conflicting employees", problem, crlf({"2", "Cy 30", "Gus 70", "100"}),
     crlf({"2", "x", "x", "100"}), 1},
    {"a total that is not the sum", problem, crlf({"2", "Cy 30", "Eve 50", "81"}), cy_eve, 1},
    {"a listed line without its salary", problem, crlf({"2", "Cy", "Eve 50", "80"}), cy_eve, 1},
    {"an empty answer", problem, "", cy_eve, 1},
    {"a malformed count", problem, crlf({"2x", "Cy 30", "Eve 50", "80"}), cy_eve, 2},
    {"a malformed salary", problem, crlf({"2", "Cy 3O", "Eve 50", "80"}), cy_eve, 2},
    {"lone LF line ends", problem, "2\nCy 30\nEve 50\n80\n", cy_eve, 0},
    {"a malformed number in the problem input", roster + crlf({"3 7", "5 x7", "0 0"}), cy_eve,
     cy_eve, 3},
    {"a malformed reference count", problem, cy_eve, crlf({"2O", "x", "x", "80"}), 3},
    {"a malformed reference total", problem, cy_eve, crlf({"2", "x", "x", "8O"}), 3},
    {"a roster above 100", crlf({"1000", "101"}), cy_eve, cy_eve, 3},
};

// One build of a checker: judge's subcommand, or a one-file binary.
struct build {
  const char* name;
  std::string binary;                   // empty: judge
  std::vector<std::string> subcommand;  // before the checker's own arguments
};

const build testlib_checkers[] = {{"judge testlib", "", {"testlib"}},
                                  {"one-file testlib checker", TESTLIB_CHECKER, {}}};
const build cms_checkers[] = {{"judge cms", "", {"cms"}}, {"one-file CMS checker", CMS_CHECKER, {}}};

// Runs the build with the files named, in directory.
testing_support::judge_outcome run(const build& checker, const std::vector<std::string>& files,
                                   const scratch_directory& directory) {
  testing_support::judge_command command{.arguments = checker.subcommand, .binary = checker.binary};
  command.arguments.insert(command.arguments.end(), files.begin(), files.end());
  return testing_support::run_judge(directory.path(), command);
}

TEST(OneFileChecker, JudgesEveryCheckerCaseAsJudgeDoes) {
  for (const checker_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<testing_support::judge_outcome> results;
    for (const build& checker : testlib_checkers) {
      scratch_directory directory;
      directory.write("input.txt", c.input);
      directory.write("output.txt", c.answer);
      directory.write("answer.txt", c.reference);
      results.push_back(run(checker, {"input.txt", "output.txt", "answer.txt"}, directory));
      EXPECT_EQ(results.back().exit_status, c.testlib_status)
          << checker.name << ": " << results.back().standard_error;
    }
    EXPECT_EQ(results[0].standard_error, results[1].standard_error);
  }
}

TEST(OneFileChecker, TheCmsManagerGivesTheSameScoresAsJudge) {
  for (const checker_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<testing_support::judge_outcome> results;
    for (const build& checker : cms_checkers) {
      scratch_directory directory;
      directory.write("input.txt", c.input);
      directory.write("correct_output.txt", c.reference);
      directory.write("output.txt", c.answer);
      results.push_back(run(checker, {"input.txt", "correct_output.txt", "output.txt"}, directory));
    }
    const char* score = c.testlib_status == 0 ? "1.0\n" : c.testlib_status == 3 ? "" : "0.0\n";
    EXPECT_EQ(results[1].standard_output, score);
    EXPECT_EQ(results[1].exit_status, c.testlib_status == 3 ? 1 : 0);
    EXPECT_EQ(results[0].standard_output, results[1].standard_output);
    EXPECT_EQ(results[0].standard_error, results[1].standard_error);
  }
}

// As CMS runs its `checker` manager: alone in the sandbox's directory with
// the three files, no environment, nothing else of ours anywhere. It leaves
// nothing behind there.
TEST(OneFileChecker, TheCmsManagerRunsAloneInItsDirectory) {
  scratch_directory box;
  fs::copy_file(CMS_CHECKER, box.path() / "checker");
  box.write("input.txt", problem);
  box.write("correct_output.txt", cy_eve);
  box.write("output", cy_eve);
  shell_result result =
      run_shell("env -i ./checker input.txt correct_output.txt output", box);
  EXPECT_EQ(result.exit_status, 0) << result.standard_error;
  EXPECT_EQ(result.standard_output, "1.0\n");
  std::set<std::string> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(box.path()))
    left.insert(entry.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"checker", "input.txt", "correct_output.txt", "output",
                                         "stderr.txt"}));
}

// The checker's code as the one-file builds embed it, built as a program of
// its own: every row of the checker's case table gives the very same exit
// status and standard output as the checker.
class OneFileCheckerCode : public testing::TestWithParam<checker_cases::table> {};

TEST_P(OneFileCheckerCode, PassesTheCheckersCaseTable) {
  testing_support::run_cases(ONEFILE_CHECKER_EXPLAIN, GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(Cases, OneFileCheckerCode, testing::ValuesIn(checker_cases::tables()),
                         [](const auto& test) { return test.param.name; });

// The checker's code over the memory platform, as the adapters run it, with
// its directory loaded into memory: every row gives the very same exit
// status and standard output as the checker on the system's files. Two
// tables have no counterpart in memory, where every file is a regular file
// that reads and every write is kept: files the system refuses (a
// directory, an unreadable file) and a standard output that cannot be
// written.
std::vector<checker_cases::table> tables_in_memory() {
  std::vector<checker_cases::table> kept;
  for (const checker_cases::table& table : checker_cases::tables()) {
    if (table.name != "FilesThatCannotBeOpened" && table.name != "FailedWriteToStandardOutput")
      kept.push_back(table);
  }
  return kept;
}

class MemoryPlatformChecker : public testing::TestWithParam<checker_cases::table> {};

TEST_P(MemoryPlatformChecker, PassesTheCheckersCaseTable) {
  testing_support::run_cases(MEMORY_CHECKER, GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoryPlatformChecker, testing::ValuesIn(tables_in_memory()),
                         [](const auto& test) { return test.param.name; });

// What Polygon does with it: one file, compiled alone, here by each compiler
// of this system at C++20 with every warning an error; its Windows build is
// tested under wine (windows_build_test.cpp).
TEST(OneFileChecker, TheTestlibSourceCompilesAloneWarningFree) {
  std::vector<std::string> missing;
  for (const char* compiler : {"g++", "clang++"}) {
    SCOPED_TRACE(compiler);
    scratch_directory directory;
    if (run_shell(std::string("command -v ") + compiler, directory).exit_status != 0) {
      missing.emplace_back(compiler);
      continue;
    }
    fs::copy_file(fs::path(ONEFILE_SOURCES) / "testlib_checker.cpp",
                  directory.path() / "check.cpp");
    shell_result built = run_shell(std::string(compiler) +
                                       " -std=c++20 -Wall -Wextra -pedantic-errors -Werror -O0 "
                                       "-o check check.cpp",
                                   directory);
    ASSERT_EQ(built.exit_status, 0) << built.standard_error;
    directory.write("input.txt", problem);
    directory.write("output.txt", cy_eve);
    directory.write("answer.txt", cy_eve);
    shell_result judged = run_shell("./check input.txt output.txt answer.txt", directory);
    EXPECT_EQ(judged.exit_status, 0) << judged.standard_error;
    EXPECT_EQ(judged.standard_error, "ok accepted\n");
  }
  if (!missing.empty()) GTEST_SKIP() << "not on this system: " << missing.front();
}

}  // namespace
