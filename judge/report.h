// The reports of a `judge run`: the table and summary for people, JSON and
// JUnit XML for CI systems.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "checker_run.h"

namespace judge {

// The judgement of one test.
struct test_report {
  int number = 0;
  verdict result = verdict::judge_error;
  bool program_ran = false;  // time and memory below mean something
  double cpu_seconds = 0;
  double wall_seconds = 0;
  std::uint64_t memory_bytes = 0;  // peak resident memory
  std::string message;             // one line
  std::string checker_output;      // the checker's standard output, if it ran
  std::string program_error;       // the first 64 KiB of the program's standard error
};

// One row per test: test, verdict, time, memory, message.
void write_table(std::ostream& out, const std::vector<test_report>& reports);

// "5 tests: 3 AC, 1 WA, 1 TLE", or "5 tests: all AC".
std::string summary_line(const std::vector<test_report>& reports);

// {"test_set": ..., "tests": [{"test": 1, "verdict": "AC", ...}, ...],
//  "summary": {"tests": 5, "AC": 3, ...}, "all_accepted": false}
void write_json(std::ostream& out, const std::string& test_set,
                const std::vector<test_report>& reports);

// One <testsuite> with one <testcase> per test; JE is an <error>, every other
// verdict but AC a <failure>.
void write_junit(std::ostream& out, const std::string& test_set,
                 const std::vector<test_report>& reports);

}  // namespace judge
