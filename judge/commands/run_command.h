// The command line of `judge run`: its options, their units and its help,
// and the command itself, which judges a test set with them (run.h) and
// shows the table, the summary and the reports.
//
//   judge run TESTSET [options] -- PROGRAM [ARGUMENTS...]
//   judge run TESTSET [options] --answers DIR
//
// Every option that takes a value takes it as the next argument or after
// '=' ("--time-limit 1", "--time-limit=1"; "-j 4", "-j4", "-j=4"). Limits:
// - times (--time-limit, --wall-limit) in seconds, or with the unit "s" or
//   "ms" ("1.5", "1.5s", "250ms"), at most 1000000 s;
// - sizes (--memory-limit, --output-limit) in MiB, or with the unit "K",
//   "M" or "G" (KiB, MiB, GiB: "64", "64M", "512K", "1.5G"), at most 1 TiB.
//   A size is rounded up to whole bytes, so that every positive limit limits:
//   the smallest is one byte.
// Zero, a negative number or anything else is a usage error.
//
// Exit status: 0 when every test is AC, 1 when one is not, 2 when the run
// could not be made at all (bad options, no test set, no tests, no checker,
// a report file that cannot be written), 130 when it was stopped by SIGINT,
// SIGTERM or SIGHUP.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"
#include "run_settings.h"

namespace judge {

struct run_command_line {
  run_settings settings;  // with every default filled in
  std::optional<std::filesystem::path> json;   // --json FILE
  std::optional<std::filesystem::path> junit;  // --junit FILE
  bool help = false;    // --help or -h was given: nothing else was looked at
};

// Reads the arguments after "judge run". The defaults: jobs the number of
// cores, the wall-clock limit twice the CPU-time limit plus 1 s, the checker
// the one built beside judge.
// What the command line names beside its options: judge run's test set and
// program, or a directory alone (judge verify's problem, whose submissions
// are the programs).
enum class run_operands { test_set_and_program, directory_alone };

// A usage failure when the arguments are not a command line of judge run's.
expected<run_command_line> parse_run_options(
    const std::vector<std::string>& arguments,
    run_operands operands = run_operands::test_set_and_program);

// The text of `judge run --help`.
std::string_view run_help();

// `judge run` with the arguments after "run"; returns the exit status.
int run_command(const std::vector<std::string>& arguments);

}  // namespace judge
