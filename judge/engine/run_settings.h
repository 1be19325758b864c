// What a run of a test set needs (run.h): the tests, the program or the
// answers, the checker, the limits, how many tests run at once, the sandbox
// and how the answer's line ends reach the checker. A command fills it from
// its command line, every default already chosen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "line_ends.h"
#include "units.h"

namespace judge {

// auto runs every program in a sandbox (sandbox.h) where the machine allows
// it and warns once where it does not; on refuses to run without one; off
// runs programs as the process layer alone does.
enum class sandbox_mode { automatic, on, off };

struct run_settings {
  std::filesystem::path test_set;
  std::vector<std::string> program;  // empty with answers
  std::optional<std::filesystem::path> answers;  // DIR holding <name>.out, judged instead
  unsigned jobs = 1;                  // tests run at once, from 1 to 256
  double time_limit = 2;              // CPU seconds
  double wall_limit = 5;              // seconds
  std::uint64_t memory_limit = 0;     // bytes of the process tree's memory; 0: none
  std::uint64_t output_limit = 64 * mebibyte;  // bytes of one file written
  std::filesystem::path checker;
  bool keep = false;  // the scratch directories are kept, not removed
  // The problem input on standard input and standard output as the answer,
  // instead of the files korlane.in and korlane.out.
  bool stdio = false;
  line_ends ends = default_line_ends;  // how the answer's line ends reach the checker
  sandbox_mode sandbox = sandbox_mode::automatic;
  unsigned process_limit = 64;  // processes and threads at once, in a sandbox
};

}  // namespace judge
