// The report writers of judge run: the table and summary, JSON and JUnit XML
// for any bytes a program or a checker can write, and the order rows are
// handed on in.
#include "report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "report_formats.h"

namespace {

using judge::test_report;
using judge::verdict;

// Fields not set here keep their defaults, and a test that needs others, such as judged or
// cpu_seconds, sets them afterwards. The name is simply the number as text.
test_report report_of(int number, verdict result, std::string message,
                      std::string standard_error = "") {
  test_report report;
  report.number = number;
  report.name = std::to_string(number);
  report.result = result;
  report.message = std::move(message);
  report.standard_error = std::move(standard_error);
  return report;
}

// Every byte a program may write to standard error, and a message that
// holds every character the formats must escape.
std::string every_byte() {
  std::string bytes;
  // The counter is an int because a char could not hold 256 and the loop would not end. Appending
  // single characters also keeps the zero byte, which would cut short a string made from a C
  // string.
  for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  return bytes;
}
// Besides the characters with a meaning in JSON or XML, this holds control characters, which XML
// 1.0 mostly forbids even when escaped, and bytes from 128 up that are not valid UTF-8 in this
// order. Escaping quotes and angle brackets alone is therefore not enough for the writers.
const std::string hostile = "quote \" backslash \\ <tag> & amp; ' \r\n\t" + every_byte();

TEST(Reports, TheSummaryCountsEachVerdictInTheTablesOrder) {
  struct row {
    const char* name;
    std::vector<verdict> verdicts;
    const char* summary;
  };
  // The last row gives the verdicts out of order, so the summary must follow its own fixed order.
  // Its counts add up to the number of tests: 1 + 2 + 1 + 1 + 1 + 1 + 1 = 8. In the first row
  // "test" is singular.
  const std::vector<row> rows = {
      {"one accepted", {verdict::accepted}, "1 test: all AC"},
      {"all accepted", {verdict::accepted, verdict::accepted}, "2 tests: all AC"},
      {"every verdict, out of order",
       {verdict::judge_error, verdict::runtime_error, verdict::accepted, verdict::wrong_answer,
        verdict::time_limit, verdict::presentation_error, verdict::memory_limit,
        verdict::wrong_answer},
       "8 tests: 1 AC, 2 WA, 1 PE, 1 TLE, 1 MLE, 1 RTE, 1 JE"},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    std::vector<test_report> reports;
    // Numbers follow the position in the list and start at 1.
    for (verdict each : test.verdicts)
      reports.push_back(report_of(static_cast<int>(reports.size()) + 1, each, "m"));
    EXPECT_EQ(judge::summary_line(reports), test.summary);
  }
}

TEST(Reports, TestsAStoppedRunLeftWithoutAVerdictAreMarkedSoInEveryReport) {
  std::vector<test_report> reports = {report_of(1, verdict::accepted, "accepted"),
                                      report_of(2, verdict::runtime_error, "not judged: stopped")};
  // The report still carries the verdict runtime_error, but with judged false that verdict counts
  // for nothing: each report has to look at this flag before it looks at the result.
  reports[1].judged = false;
  EXPECT_EQ(judge::summary_line(reports), "2 tests: 1 AC, 1 not judged");
  // Only the first 15 characters are compared: the number right-aligned in four, and a dash where
  // the verdict would stand.
  EXPECT_EQ(judge::table_row(reports[1], 4).substr(0, 15), "   2  -        ");
  std::ostringstream json;
  judge::write_json(json, "set", reports);
  EXPECT_TRUE(testing_support::json_reader(json.str()).well_formed()) << json.str();
  EXPECT_NE(json.str().find("\"verdict\": \"not judged\""), std::string::npos) << json.str();
  EXPECT_EQ(json.str().find("\"verdict\": \"RTE\""), std::string::npos) << json.str();
  std::ostringstream junit;
  judge::write_junit(junit, "set", reports);
  EXPECT_TRUE(testing_support::well_formed_xml(junit.str())) << junit.str();
  // A test without a verdict counts as skipped in JUnit, not as a failure or an error, so the
  // unused RTE does not raise either count.
  EXPECT_NE(junit.str().find("failures=\"0\" errors=\"0\" skipped=\"1\""), std::string::npos)
      << junit.str();
}

TEST(Reports, AMessageShowsTheLastLineOfStandardErrorOfATestNotAccepted) {
  struct row {
    const char* name;
    verdict result;
    std::string standard_error;
    std::string message;
  };
  // Lines holding only blanks are passed over from the end, so "IndexError: x" is shown although a
  // line of spaces follows it. The long line has 350 bytes: the 150 a's fall away, the 200 b's
  // stay, and "..." marks the cut.
  const std::vector<row> rows = {
      {"accepted: never", verdict::accepted, "warning\n", "accepted"},
      {"its last line with text", verdict::runtime_error, "Traceback\nIndexError: x\n  \n",
       "exit status 1; stderr: IndexError: x"},
      {"nothing written", verdict::runtime_error, "", "exit status 1"},
      {"only blanks", verdict::runtime_error, " \n\t\n", "exit status 1"},
      {"a long line: its last 200 bytes, marked as cut", verdict::runtime_error,
       std::string(150, 'a') + std::string(200, 'b') + "\n",
       "exit status 1; stderr: ..." + std::string(200, 'b')},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    std::string message = test.result == verdict::accepted ? "accepted" : "exit status 1";
    EXPECT_EQ(judge::message_with_error_line(report_of(1, test.result, message, test.standard_error)),
              test.message);
  }
}

TEST(Reports, JsonAndJunitStayWellFormedWhateverTheBytes) {
  // One report of each kind that JUnit treats differently: passed, failure (WA) and error (JE).
  // The hostile text stands in the message and the standard error, and below also in the remaining
  // text fields and the set's name.
  std::vector<test_report> reports = {
      report_of(1, verdict::accepted, "accepted"),
      report_of(2, verdict::wrong_answer, hostile, hostile),
      report_of(3, verdict::judge_error, "the judges' files: " + hostile),
  };
  reports[1].checker_output = hostile;
  reports[1].standard_error_end = hostile;
  // Marks the program as having run, so that the CPU time set next belongs to a real run; it is
  // expected with three decimals, 0.25 as 0.250.
  reports[1].program_ran = true;
  reports[1].cpu_seconds = 0.25;

  std::ostringstream json;
  judge::write_json(json, "set " + hostile, reports);
  testing_support::json_reader read(json.str());
  // A parse of the whole document comes first, since the searches for single fields below would
  // also succeed in broken JSON.
  ASSERT_TRUE(read.well_formed()) << json.str();
  EXPECT_NE(json.str().find("\"standard_error_end\""), std::string::npos);
  EXPECT_NE(json.str().find("\"cpu_seconds\": 0.250"), std::string::npos) << json.str();
  EXPECT_NE(json.str().find("\"all_accepted\": false"), std::string::npos) << json.str();

  std::ostringstream junit;
  judge::write_junit(junit, "set " + hostile, reports);
  EXPECT_TRUE(testing_support::well_formed_xml(junit.str())) << junit.str();
  EXPECT_NE(junit.str().find("tests=\"3\" failures=\"1\" errors=\"1\""), std::string::npos)
      << junit.str();
  // The search stops after "set " because the hostile bytes that follow appear in escaped form.
  EXPECT_NE(junit.str().find("<testcase classname=\"set "), std::string::npos);
  EXPECT_NE(junit.str().find("<failure type=\"WA\""), std::string::npos);
  EXPECT_NE(junit.str().find("<error type=\"JE\""), std::string::npos);
}

TEST(Reports, RowsAreHandedOnInTestOrderAsSoonAsEveryEarlierOneIsDone) {
  std::vector<int> handed_on;
  // The callback notes only the numbers, so handed_on shows both which rows were released and in
  // what order.
  judge::ordered_rows rows(4, [&](const test_report& row) { handed_on.push_back(row.number); });
  struct step {
    std::size_t index;
    std::vector<int> handed_on_after;
  };
  // Tests 3 and 2 finish first and have to wait. When index 0 is done, all three are released at
  // once as 1, 2, 3; index 3 then has nothing before it left to wait for and goes out immediately.
  const std::vector<step> steps = {
      {2, {}}, {1, {}}, {0, {1, 2, 3}}, {3, {1, 2, 3, 4}},
  };
  for (const step& each : steps) {
    SCOPED_TRACE("test at index " + std::to_string(each.index));
    rows.done(each.index, report_of(static_cast<int>(each.index) + 1, verdict::accepted, ""));
    EXPECT_EQ(handed_on, each.handed_on_after);
  }
  // Taken after every row is done. The rows come back in test order, not in the order in which
  // they finished, so index 3 holds test 4.
  std::vector<test_report> all = rows.take();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[3].number, 4);
}

}  // namespace
