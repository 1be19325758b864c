// `judge stress`: looks for a test on which a program under test is
// rejected, shrinks the first one found, and writes it as a new test.
//
//   judge stress TESTSET_OR_PROBLEM [options] -- PROGRAM [ARGUMENTS...]
//
// Attempts are numbered from 1: first the tests of the test set (of a
// problem directory, its data/secret), judged with their own references;
// then generated tests (test_maker.h), the families in turn, each drawn from
// a seed derived from the run's seed and the attempt's number, with rosters
// of at most 3 employees at first and one more with every round of the
// families, up to 100. Each is judged as `judge run` judges a test
// (judge_test.h), options.jobs at once. The first attempt, by number, whose
// verdict is not AC is the failure: the same seed finds the same one, how
// many jobs run it and however fast. JE is never a failure: it is the
// judges' side.
//
// The failure is then shrunk (shrinker.h): a candidate still fails when its
// reference can be made by the solver and the program gets the same verdict
// for it, with the same cause from the checker. Shrinking has as many seconds
// again as the search had.
//
// The shrunk test is written into options.out as "<name>.in" and
// "<name>.ans", the name being the seed followed by the attempt's number in
// four digits (seed 1, attempt 23: "10023"), so that both can be read from
// it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "failure.h"
#include "report.h"
#include "run_settings.h"
#include "roster_problem.h"

namespace judge {

struct stress_options {
  std::filesystem::path test_set;
  std::vector<std::string> program;
  bool stdio = false;
  double seconds = 10;
  std::uint64_t seed = 1;  // 0 to most_stress_seed
  std::optional<std::filesystem::path> out;
  double time_limit = 2;  // CPU seconds of each run of the program
  unsigned jobs = 1;
  std::filesystem::path solver;
  std::filesystem::path checker;
  // The sandbox of the program's runs, as judge run has it (run_settings.h).
  sandbox_mode sandbox = sandbox_mode::automatic;
  unsigned process_limit = 64;
};

// The seeds and attempts whose names fit a test number (test_set.h).
inline constexpr std::uint64_t most_stress_seed = 99999;
inline constexpr int most_stress_attempts = 9999;

// The name of a shrunk test: the seed, then the attempt in four digits.
std::string stress_test_name(std::uint64_t seed, int attempt);

struct stress_failure {
  int attempt = 0;
  std::string source;          // "test 3 of the test set", "family ties"
  test_report first_report;    // the verdict of the attempt as found
  roster_problem found;        // its problem input, when it could be read as one
  bool shrunk = false;         // the input could be read and was shrunk
  roster_problem problem;      // the shrunk input
  std::string input;           // its bytes
  std::string reference;       // its reference
  test_report report;          // its verdict
  int candidates_tried = 0;
  int candidates_taken = 0;
  bool shrinking_stopped = false;  // by the time limit: a smaller test may exist
  std::string written;  // the path of the ".in" written; empty when none was
  std::optional<failure> unwritten;  // why it could not be written into --out
};

struct stress_outcome {
  std::optional<stress_failure> failure;
  int attempts = 0;   // attempts judged
  double seconds = 0;  // the search took
  bool stopped = false;
};

// The search and its failing test, if one was found; the failure when the
// search could not be made (then nothing ran).
expected<stress_outcome> run_stress(const stress_options& options);

// `judge stress` with the arguments after "stress": exit status 1 when a
// failing test was found, 0 when none was within the time, 2 for a wrong
// command line or a search that could not be made, 130 when stopped.
int stress_command(const std::vector<std::string>& arguments);

}  // namespace judge
