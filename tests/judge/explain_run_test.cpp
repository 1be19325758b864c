// `judge run` as organisers run it, over a test set that holds one test for
// each cause the checker ends a run with: every row of the table and of the
// JSON report gives that cause's verdict and reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "checker_reason_cases.h"
#include "judge_command.h"
#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using testing_support::checker_reason_cases;
using testing_support::masked_location;
using testing_support::scratch_directory;

// Where a table row's message begins: after the test, the verdict, the time
// and the memory columns.
constexpr std::size_t message_column = 32;

// The message as a JSON string holds it.
std::string json_quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char byte : text) {
    if (byte == '"' || byte == '\\') quoted += '\\';
    quoted += byte;
  }
  return quoted + "\"";
}

TEST(JudgeRunReasons, EveryRowSaysWhy) {
  scratch_directory scratch;
  fs::create_directory(scratch.path() / "set");
  fs::create_directory(scratch.path() / "answers");
  for (std::size_t i = 0; i < checker_reason_cases.size(); ++i) {
    const auto& test = checker_reason_cases[i];
    std::string number = std::to_string(i + 1);
    scratch.write("set/" + number + ".in", test.problem_input);
    scratch.write("set/" + number + ".ans", test.reference);
    if (test.answer) scratch.write("answers/" + number + ".out", *test.answer);
  }
  // As written, LF alone included, as the adapters below are run.
  testing_support::judge_outcome run = testing_support::run_judge(
      scratch.path(), {{"run", "set", "--answers", "answers", "--keep-lf", "--json", "report.json"}});
  EXPECT_EQ(run.exit_status, 1) << run.standard_output << run.standard_error;

  std::map<int, std::pair<std::string, std::string>> rows;  // verdict and message by test
  std::istringstream lines(run.standard_output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    int number = 0;
    std::string verdict;
    bool is_row = line.size() > message_column && fields >> number >> verdict &&
                  verdict.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
    if (is_row) {
      rows[number] = {verdict, line.substr(message_column)};
    }
  }
  std::string json = scratch.read("report.json").value_or("");
  for (std::size_t i = 0; i < checker_reason_cases.size(); ++i) {
    const auto& test = checker_reason_cases[i];
    SCOPED_TRACE(test.name);
    auto row = rows.find(static_cast<int>(i + 1));
    ASSERT_NE(row, rows.end()) << run.standard_output;
    EXPECT_EQ(row->second.first, test.verdict);
    // With --answers, a missing answer is named by its path instead.
    std::string message = test.answer ? test.message
                                      : "no answer: answers/" + std::to_string(i + 1) +
                                            ".out: cannot be opened: No such file or directory";
    EXPECT_EQ(masked_location(row->second.second), message);
    EXPECT_NE(masked_location(json).find(json_quoted(message)), std::string::npos) << json;
  }
}

// Each adapter's message carries the same reason: the validator's
// judgemessage.txt, the testlib checker's message and the CMS checker's
// text, each with its system's status for the verdict. The output is judged
// as written, LF alone included.
TEST(JudgeRunReasons, EveryAdapterSaysWhy) {
  struct adapter_statuses {
    int accepted, wrong, presentation, judges;
  };
  const std::map<std::string, adapter_statuses> statuses = {
      {"validator", {42, 43, 43, 1}}, {"testlib", {0, 1, 2, 3}}, {"cms", {0, 0, 0, 1}}};
  for (const auto& test : checker_reason_cases) {
    if (!test.answer) continue;  // a missing output is each adapter's own case
    SCOPED_TRACE(test.name);
    scratch_directory scratch;
    scratch.write("input", test.problem_input);
    scratch.write("reference", test.reference);
    scratch.write("output", *test.answer);
    fs::create_directory(scratch.path() / "feedback");
    const std::vector<std::pair<std::string, testing_support::judge_command>> runs = {
        {"validator",
         {.arguments = {"validator", "input", "reference", "feedback", "keep_lf"},
          .standard_input_file = scratch.path() / "output"}},
        {"testlib", {{"testlib", "--keep-lf", "input", "output", "reference"}}},
        {"cms", {{"cms", "--keep-lf", "input", "reference", "output"}}},
    };
    for (const auto& [adapter, command] : runs) {
      SCOPED_TRACE(adapter);
      testing_support::judge_outcome run = testing_support::run_judge(scratch.path(), command);
      std::string message = adapter == "validator"
                                ? scratch.read("feedback/judgemessage.txt").value_or("")
                                : run.standard_error;
      std::string_view verdict = test.verdict;
      // CMS says success in its own words.
      if (adapter != "cms" || verdict != "AC") {
        EXPECT_NE(masked_location(message).find(test.message), std::string::npos) << message;
      }
      const adapter_statuses& expected = statuses.at(adapter);
      EXPECT_EQ(run.exit_status, verdict == "AC"   ? expected.accepted
                                 : verdict == "WA" ? expected.wrong
                                 : verdict == "PE" ? expected.presentation
                                                   : expected.judges);
    }
  }
}

}  // namespace
