// The reports of a `judge run`: the table and summary for people, JSON and
// JUnit XML for CI systems, the order in which rows are handed on, and the
// files the reports are written to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "failure.h"
#include "verdict.h"

namespace judge {

// The judgement of one test.
struct test_report {
  int number = 0;    // its place in the run, from 1
  std::string name;  // the test's name (test_set.h)
  verdict result = verdict::judge_error;
  // false: the run was stopped before this test had its verdict (it never
  // ran, or judge itself ended its program or its checker); result then
  // means nothing.
  bool judged = true;
  bool program_ran = false;  // time and memory below mean something
  double cpu_seconds = 0;
  double wall_seconds = 0;
  std::uint64_t memory_bytes = 0;  // peak resident memory
  std::string message;             // one line
  std::string checker_output;      // the checker's standard output, if it ran
  std::string checker_cause;       // why the checker decided, when it said (checker_run.h)
  std::string standard_error;      // the program's, as far as it was kept
  std::string standard_error_end;  // its last few KiB, which the first 64 KiB may lack
  bool sandboxed = false;          // the program ran in a sandbox (sandbox.h)
  // The cgroup layout that counted its time and memory ("cgroup v1",
  // "cgroup v2"); empty: the processes that were reaped, under an
  // address-space limit.
  std::string memory_counted_by;
};

// The report's message and, for a test not accepted, the last line of the
// program's standard error that holds more than blanks (at most its last 200
// bytes): "exit status 1; stderr: ZeroDivisionError: division by zero".
std::string message_with_error_line(const test_report& report);

// The table: a header, then one row per test: test, verdict, time, memory,
// message. The test column is name_width wide (names right-aligned), at
// least 4; table_width gives it for a run's tests. A test not accepted whose program wrote to standard error shows
// the last line of it after the message ("; stderr: ..."), at most 200
// bytes, from its end when the start kept is not all of it.
std::size_t table_width(const std::vector<std::string>& names);
std::string table_header(std::size_t name_width = 4);
std::string table_row(const test_report& report, std::size_t name_width = 4);
void write_table(std::ostream& out, const std::vector<test_report>& reports);

// "5 tests: 3 AC, 1 WA, 1 TLE", or "5 tests: all AC"; a stopped run's tests
// without a verdict as "2 not judged".
std::string summary_line(const std::vector<test_report>& reports);

// {"test_set": ..., "tests": [{"test": 1, "name": "1", "verdict": "AC", ...}, ...],
//  "summary": {"tests": 5, "AC": 3, ...}, "all_accepted": false}; each test
// holds its message, the checker's output and all that was kept of the
// program's standard error: "standard_error", its start, and where that is
// not all of it, "standard_error_end", its end.
void write_json(std::ostream& out, const std::string& test_set,
                const std::vector<test_report>& reports);

// One <testsuite> with one <testcase> per test; JE is an <error>, every other
// verdict but AC a <failure>; the program's standard error is its
// <system-err>.
void write_junit(std::ostream& out, const std::string& test_set,
                 const std::vector<test_report>& reports);

// Collects the reports of tests judged at once and hands each on in test
// order as soon as it and every one before it are done. Safe to use from
// several threads; on_row is called by one at a time.
class ordered_rows {
 public:
  ordered_rows(std::size_t count, std::function<void(const test_report&)> on_row);

  // The report of the test at index (0 for the first test).
  void done(std::size_t index, test_report report);

  // Every report, in test order; those not done are left as they were made.
  std::vector<test_report> take();

 private:
  std::mutex lock_;
  std::function<void(const test_report&)> on_row_;
  std::vector<test_report> reports_;
  std::vector<bool> done_;
  std::size_t handed_on_ = 0;  // reports_[0, handed_on_) went to on_row_
};

// A report file, opened when it is made, before any test runs, so that a path
// that cannot be written stops the run before it starts, and written once
// at its end. The file is created if it does not exist; an existing file
// keeps its content until write.
class report_file {
 public:
  explicit report_file(std::filesystem::path path);
  ~report_file();
  report_file(const report_file&) = delete;
  report_file& operator=(const report_file&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Whether the file can be written; why not, naming it.
  expected<void> usable() const { return status_; }

  // Replaces the file's content with text.
  expected<void> write(const std::string& text);

  // Removes the file again if it was made here and never written: for a run
  // that ends before it has anything to report.
  void abandon();

 private:
  failure unwritable(int error) const;

  std::filesystem::path path_;
  int descriptor_ = -1;
  bool created_ = false;
  bool written_ = false;
  expected<void> status_;  // the first; nothing is written after it
};

}  // namespace judge
