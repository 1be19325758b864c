// The command line of `judge run`: its options, their units and its help.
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
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace judge {

constexpr std::uint64_t mebibyte = 1024 * 1024;

// --sandbox: auto runs every program in a sandbox (sandbox.h) where the
// machine allows it and warns once where it does not; on refuses to run
// without one; off runs programs as the process layer alone does.
enum class sandbox_mode { automatic, on, off };

struct run_options {
  std::filesystem::path test_set;
  std::vector<std::string> program;  // empty with answers
  std::optional<std::filesystem::path> answers;
  unsigned jobs = 1;                  // tests run at once, from 1 to 256
  double time_limit = 2;              // CPU seconds
  double wall_limit = 5;              // seconds
  std::uint64_t memory_limit = 0;     // bytes of the process tree's memory; 0: none
  std::uint64_t output_limit = 64 * mebibyte;  // bytes of one file written
  std::filesystem::path checker;
  std::optional<std::filesystem::path> json;
  std::optional<std::filesystem::path> junit;
  bool keep = false;
  // The problem input on standard input and standard output as the answer,
  // instead of the files korlane.in and korlane.out.
  bool stdio = false;
  bool keep_lf = false;  // --keep-lf: the answer's line ends as written (line_ends.h)
  sandbox_mode sandbox = sandbox_mode::automatic;
  unsigned process_limit = 64;  // processes and threads at once, in a sandbox
};

struct run_command_line {
  run_options options;  // with every default filled in
  bool help = false;    // --help or -h was given: nothing else was looked at
  std::string error;    // a usage error, one line; empty when there is none
};

// Reads the arguments after "judge run". The defaults: jobs the number of
// cores, the wall-clock limit twice the CPU-time limit plus 1 s, the checker
// the one built beside judge.
// What the command line names beside its options: judge run's test set and
// program, or a directory alone (judge verify's problem, whose submissions
// are the programs).
enum class run_operands { test_set_and_program, directory_alone };

run_command_line parse_run_options(
    const std::vector<std::string>& arguments,
    run_operands operands = run_operands::test_set_and_program);

// The text of `judge run --help`.
std::string_view run_help();

// A size for a message: "64 MiB", "512 KiB" or "100 bytes", exact.
std::string size_text(std::uint64_t bytes);

// A time for a message: "2 s", "0.25 s".
std::string seconds_text(double seconds);

}  // namespace judge
