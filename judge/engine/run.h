// A run of a test set as `judge run` makes it (run_command.h): a program
// under test, or answers already written, judged over a test set (layout in
// test_set.h) with the real checker.
//
// Each test is judged by judge_test (judge_test.h) in empty directories of
// the run's scratch space (scratch_tests.h). The program runs in a directory
// that holds the problem input as "korlane.in" and, linked to it,
// "KORLANE.IN"; it must write its answer there as "korlane.out" (the name is
// matched without regard to letter case). With stdio it gets the problem
// input on standard input instead and its standard output is the answer.
// The checker then runs in a directory of its own, made once the program is
// gone, so nothing the program left can reach it. Each test's files are read
// once, and linted from those bytes (lint.h) for the run's warnings.
//
// Verdicts: AC, WA, PE and JE from the checker (checker_run.h); TLE when the
// CPU-time or the wall-clock limit was exceeded; MLE when a memory limit was
// given and the program ended abnormally (a signal or a non-zero status)
// after using at least half of it, since an allocation that fails under the
// cap usually asks for about as much again as is already held; RTE when it
// ended abnormally otherwise, could not be started or wrote a file beyond the
// output limit. A test whose problem input or reference answer is missing,
// or is not a regular file within the test-file limit, is JE naming the file,
// and the program is not run for it. A test that is not AC, and not JE, and
// whose files have layout faults (lint.h) says so in its message, naming the
// first.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "judge_test.h"
#include "lint.h"
#include "report.h"
#include "run_settings.h"
#include "scratch.h"

namespace judge {

struct test_set_run {
  std::vector<test_report> reports;  // one per test, in test order
  // Why the run could not be made (the test set cannot be listed or holds no
  // tests, no checker, no answer directory, no scratch directory); then no
  // test ran, and the warnings so far are kept.
  std::optional<failure> failed;
  bool stopped = false;                // request_stop() ended it early
  std::filesystem::path kept_scratch;  // with options.keep: where the scratch is
  std::vector<std::filesystem::path> scratch_left;  // what could not be removed
  // The layout faults of the files of the tests judged (lint.h), in test
  // order: each test's files are linted from the bytes it was judged with.
  test_set_lint lint;
  // Lines for standard error about how the run was made: no sandbox, no
  // cgroup, fewer jobs than asked for.
  std::vector<std::string> warnings;
};

// Judges every test of options.test_set as `judge run` does, options.jobs at
// once, and prints nothing. on_row gets each test's report in test order as
// soon as it and every report before it are done; on_progress, if given,
// gets the number of tests done and the number of tests after each one.
// Both are called from the judging threads, one call at a time for on_row.
// Signals are the caller's: install a handler that calls request_stop()
// (process.h) for a run that can be stopped.
test_set_run judge_test_set(
    const run_settings& options, const std::function<void(const test_report&)>& on_row,
    const std::function<void(std::size_t done, std::size_t total)>& on_progress = {});

// Sets settings.sandbox for the programs of options (sandbox.h), as
// --sandbox asks, after making one sandbox to see that it can be had; adds
// a warning when it cannot (auto) or has no cgroup. A failure with
// --sandbox on and no sandbox. For every command that runs programs through
// judge_test.
expected<void> choose_sandbox(const run_settings& options, const scratch_space& scratch,
                              test_settings& settings, std::vector<std::string>& warnings);

}  // namespace judge
