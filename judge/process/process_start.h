// Starting one program: the short routine a child runs between clone and
// exec, and what every start shares. For run_process (process.cpp) alone.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>

#include "process_limits.h"

namespace judge {

// What every start shares, set up once: the harness becomes a child
// subreaper (the orphans of every group it runs become its children, so that
// they can be reaped and seen to be gone), /dev/null is opened for standard
// input, and the signals the harness was started ignoring are noted, so that
// each program gets them back at their defaults (SIGPIPE always, since a
// library may come to ignore it later).
//
// And whether a child can start with the harness's descriptor table shared
// rather than copied: a copy takes a reference to every descriptor of every
// thread, and exec drops them again, which costs each start in proportion to
// all that the harness holds open and makes the threads' starts contend. A
// sharing child makes a table of its own with its standard streams alone
// (close_range with CLOSE_RANGE_UNSHARE) and opens its streams anew through
// /proc/<harness>/fd/<n>; where either cannot be had, the table is copied.
struct start_setup {
  int null_input = -1;
  std::array<int, 8> reset_signals{};
  std::size_t reset_count = 0;
  bool share_descriptors = false;
  pid_t harness = 0;
};

// The set-up of every start, made at the first.
const start_setup& setup_starts();

// Everything the child's start routine reads: made before the start, since
// the child may not allocate.
struct child_plan {
  const char* program = nullptr;
  char* const* argv = nullptr;
  const char* directory = nullptr;
  const process_limits* limits = nullptr;
  const start_setup* setup = nullptr;
  int input = -1;  // -1: /dev/null
  int output = -1;
  int error_output = -1;
  // With a shared table: where the child opens its streams anew (filled in
  // by start_program).
  char input_path[64] = "/dev/null";
  char output_path[64] = {};
  char error_path[64] = {};
  int failure = 0;  // set by the child when it could not start the program
};

// Starts plan's program in a process group of its own, under its limits;
// its process id, or -1 with errno set. The calling thread blocks every
// signal meanwhile, so that no handler runs on the child's stack, and
// resumes once the child has exec'd or ended; plan.failure then says
// whether it could not start the program, and why.
pid_t start_program(child_plan& plan);

}  // namespace judge
