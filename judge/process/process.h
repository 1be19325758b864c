// Running one program under limits, as a judging harness does.
//
// The program starts in a given directory, in a process group of its own,
// with standard input from /dev/null (or a given file) and standard output
// and standard error each captured through a pipe (or standard output
// written to a given file). Of each captured stream only the first
// process_limits::captured_bytes are kept, and of standard error also the
// last process_limits::error_tail_bytes; the rest is read and dropped, so a
// program that floods its output costs no memory.
//
// It is started the cheap way: clone(CLONE_VM | CLONE_VFORK), the child
// sharing the harness's memory (and its descriptor table, until it makes one
// of its own holding its standard streams alone) and running a short routine
// of plain system calls (its process group, its limits, its standard
// streams, its directory) before exec, while the calling thread waits. No copy of the
// multithreaded harness is ever made, and the limits are in place before
// the program's first instruction (which posix_spawn could not give:
// setrlimit has no place in it, and prlimit after the start comes too late).
//
// Limits, each off when empty; a limit that is set always limits, 0
// included (a file limit of 0 allows no byte to be written):
// - wall-clock time: the whole group is killed when it is exceeded;
// - CPU time: watched while the program runs (the main process and the
//   children it has waited for) and the whole group killed when it is
//   exceeded; RLIMIT_CPU is set a second above it as a backstop for every
//   process of the group;
// - memory: the address space of every process is capped (RLIMIT_AS), so an
//   allocation beyond the limit fails inside the program; in a sandbox with
//   a cgroup, the resident memory of the whole tree is limited instead, and
//   CPU time is the whole tree's;
// - file size: no file written may grow beyond it (RLIMIT_FSIZE); a write
//   past it ends the program with SIGXFSZ. It bounds a standard output
//   written to a file as well.
//
// When the main process has ended, its whole group is killed and reaped
// before run_process returns: the harness is a child subreaper, so the
// group's orphans become its children and are waited for, and nothing of
// the group runs on or writes anything afterwards. A process that leaves the
// group on purpose (setsid, setpgid) escapes this: the limits are for honest
// mistakes, not a security sandbox. A program run in a sandbox (sandbox.h)
// cannot escape: its whole tree ends with it, and a bare program name is
// searched for in the sandbox's PATH.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "capture_files.h"
#include "process_limits.h"

#include "failure.h"

namespace judge {

class sandbox;

// Where the program's standard input comes from and its standard output
// goes, instead of /dev/null and a pipe. The descriptors stay the caller's;
// the program may get the files opened anew through /proc (see process.cpp),
// so it reads and writes them from their start, whatever the caller's offset.
struct process_streams {
  int input = -1;   // read as standard input; -1: /dev/null
  int output = -1;  // written as standard output; -1: captured
  capture_files* captures = nullptr;  // the captured streams go there, not to pipes
  // The sandbox the program runs in (sandbox.h), in its box rather than in
  // the directory given; none: the program runs as described above.
  sandbox* box = nullptr;
};

// A time limit of seconds, to the nanosecond.
inline std::chrono::nanoseconds seconds_limit(double seconds) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::duration<double>(seconds));
}

enum class process_ending {
  exited,          // exit_status holds its status
  signalled,       // signal holds the signal that ended it
  wall_limit,      // killed by the harness: wall-clock limit
  cpu_limit,       // killed by the harness or by SIGXCPU: CPU-time limit
  failed_to_start  // start_error says why; nothing ran
};

struct process_result {
  process_ending ending = process_ending::failed_to_start;
  int exit_status = -1;
  int signal = 0;
  double wall_seconds = 0;
  double cpu_seconds = 0;               // user and system time
  std::uint64_t peak_memory_bytes = 0;  // peak resident memory
  std::string standard_output;          // the first captured_bytes, when captured
  std::string standard_error;           // the first captured_bytes
  std::string standard_error_tail;      // the last error_tail_bytes
  bool output_cut = false;              // a captured stream held more than was kept
  std::optional<failure> start_failure;  // why it did not start, when it did not
  // In a sandbox with a cgroup, CPU time and peak memory are those of the
  // whole process tree, and memory_limit_hit tells that the kernel killed a
  // process of it for the memory limit. memory_counted_by names the cgroup
  // layout that counted them; empty: the main process and the children it
  // reaped (in a sandbox: every process, all reaped by its init).
  bool sandboxed = false;
  bool memory_limit_hit = false;
  std::string memory_counted_by;
};

// Runs command (command[0] is searched for in PATH when it holds no '/') in
// directory and waits for it and its whole process group under limits.
// Safe to call from several threads at once.
process_result run_process(const std::vector<std::string>& command,
                           const std::filesystem::path& directory, const process_limits& limits,
                           const process_streams& streams = {});

// The program a command would start, made absolute; the failure, naming the
// command, when there is no such program or it cannot be executed. A bare
// name is searched for in search_path, or in $PATH when it is null.
expected<std::filesystem::path> find_program(const std::string& command,
                                             const char* search_path = nullptr);

// Kills every process group still running under run_process.
// Async-signal-safe.
void kill_running_groups() noexcept;

// Kills the running groups as above and makes every later run_process fail
// to start, so that work in progress ends soon. Async-signal-safe.
void request_stop() noexcept;

// Whether request_stop was called.
bool stop_requested() noexcept;

}  // namespace judge
