// The life cycle of one test of `judge run`: place the files, start the
// program, watch it, reap it and its whole process group, take its answer,
// run the checker, decide the verdict, clean up.
//
// What the program did is judged as the contestant's doing: a program that
// ends abnormally is RTE, TLE or MLE; an answer that cannot be taken (none,
// not a regular file) is left to the checker, which says PE. Only the judges'
// side (a test without its files, the checker, the harness) gives JE.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "process.h"
#include "report.h"
#include "test_set.h"

namespace judge {

// What every test of a run shares.
struct test_settings {
  std::vector<std::string> program;               // empty when answers are judged
  std::optional<std::filesystem::path> answers;   // DIR holding <n>.out, judged instead
  std::filesystem::path checker;
  process_limits limits;                          // of the program under test
};

// Judges one test in its own directory under scratch. Safe to call from
// several threads at once for different tests.
test_report judge_test(const test_case& test, const test_settings& settings,
                       const std::filesystem::path& scratch);

}  // namespace judge
