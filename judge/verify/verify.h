// `judge verify`: every submission of a problem judged on every test, and
// held against the verdicts the problem package format expects of it.
//
//   judge verify PROBLEM [options]
//
// A problem directory is laid out as the problem package format lays it out,
// and is what `judge export` takes:
//
//   problem.yaml                      optional: limits (problem_limits.h)
//   data/sample/<name>.in, .ans       optional: sample tests, judged first
//   data/secret/<name>.in, .ans       the tests, judged after the samples
//   submissions/<folder>/<file>       the submissions
//   submissions/submissions.yaml      optional: expectations (expectations.h)
//
// The tests are listed as test_set.h lists a problem directory. Each folder
// of submissions/ must have an expectation: a folder of the format or a
// pattern of submissions.yaml. A folder inside a folder is not judged (a
// warning says so). Every other file whose name does not start with "." is
// one submission:
//
//   NAME.c            compiled with  gcc -O2 -o PROGRAM NAME.c -lm
//   NAME.cpp, NAME.cc compiled with  g++ -O2 -std=c++20 -o PROGRAM NAME.cpp
//   NAME.py           run as         python3 NAME.py
//   anything else     run as it is: an executable program, or a script
//                     whose first line is "#!"
//
// Each submission is judged on every test in this process as `judge run`
// judges a program (run.h), with the options of `judge run` that say how a
// program runs: the limits, -j, --keep-lf and --checker. It runs as the
// exported package runs it in every judging system: the problem input on
// standard input, the answer on standard output. --files runs it in file
// mode instead (korlane.in, korlane.out), for a problem judged only so. The
// CPU-time limit is --time-limit, else problem.yaml's time_limit, else 2 s.
//
// The tests are linted first (lint.h): a fault in the judges' data stops the
// verification, naming the file and line, unless --allow-lint-faults.
//
// Every test is judged, whatever the tests before it got, and the verdicts
// of all of them are held against the submission's expectations
// (expectations.h). The report: a table of each submission's verdicts, its
// slowest CPU time and its first test not AC (or why it did not meet its
// expectations), then the matrix of its verdict and CPU time on each test,
// then the proposed time limit: the slowest CPU time of the submissions used
// for the time limit from below (accepted/ by default) times
// ac_to_time_limit, rounded up to a whole multiple of time_resolution, with
// the submission and test that set it; and, for each submission used from
// above (time_limit_exceeded/), whether it ran longer than the proposed
// limit times time_limit_to_tle.
//
// Exit status: 0 when every submission got its expected verdicts, 1 when one
// did not, 2 when the problem could not be verified at all (a wrong command
// line, no tests in data/secret, a fault in the judges' data, no submission, a folder of submissions/
// without an expectation, a submissions.yaml or problem.yaml that cannot be
// read, no checker), 130 when it was stopped by a signal.
#pragma once

#include <filesystem>

#include "problem_limits.h"
#include "run_settings.h"

namespace judge {

// What a verification needs, its command line read (verify_command.h).
struct verify_settings {
  std::filesystem::path problem;
  bool allow_lint_faults = false;  // judge tests whose files the lint finds at fault
  run_settings run;  // how each submission runs; test_set and program are set per run
};

// Verifies the problem of options, whose problem.yaml gave limits, and
// writes the report; returns the exit status.
int verify_problem(const verify_settings& options, const problem_limits& limits);

}  // namespace judge
