// A control group of one worker's sandbox: it counts the CPU time and the
// peak resident memory of a whole process tree, limits its memory and its
// number of processes and threads, and tells when the kernel killed one of
// its processes for memory.
//
// The group is made inside the cgroup judge itself runs in, once per
// worker, and used test after test: before each test its counters are read
// (or reset), so a test's figures are its own. It is chosen at run time:
// - the unified layout (cgroup v2, /sys/fs/cgroup/cgroup.controllers): the
//   group's memory.max, memory.swap.max, pids.max, cpu.stat usage_usec,
//   memory.peak (reset per test; memory.current is polled where it cannot
//   be reset) and the oom_kill count of memory.events. judge's cgroup must
//   let it enable the memory and pids controllers for its children (a
//   delegated cgroup);
// - the hybrid layout (v1 controllers beside a v2 tree): the memory, pids
//   and cpuacct hierarchies, with memory.limit_in_bytes (and
//   memory.memsw.limit_in_bytes, so that no swap is used), pids.max,
//   cpuacct.usage, memory.max_usage_in_bytes (reset per test) and the
//   oom_kill count of memory.oom_control.
// Where neither can be had, make() says why, and the sandbox falls back to
// per-process limits.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "failure.h"

namespace judge {

// Writes text to a file of the kernel's (a cgroup's, a process's map in
// /proc) in one write, as such files are read; false when it cannot.
bool write_control_file(const std::string& path, const std::string& text);

class control_group {
 public:
  // A new group, or why none can be had.
  static expected<std::unique_ptr<control_group>> make();
  ~control_group();  // removes the group; it must hold no process by then
  control_group(const control_group&) = delete;
  control_group& operator=(const control_group&) = delete;

  // "cgroup v2" or "cgroup v1", for the report.
  const char* layout() const { return unified_ ? "cgroup v2" : "cgroup v1"; }

  // Sets the limits of the next tests: memory in bytes (none when empty) and
  // processes and threads at once; false when the kernel refuses one.
  bool set_limits(std::optional<std::uint64_t> memory_bytes, unsigned processes);

  // Moves process into the group; false when it cannot.
  bool add(pid_t process);

  // Starts a test: resets the peak and notes the counters.
  void start_test();

  // The CPU time of the group since start_test, in seconds.
  double cpu_seconds() const;

  // Looks at the memory now, where the peak cannot be reset and is polled.
  void look_at_memory();

  // The peak resident memory of the group since start_test.
  std::uint64_t peak_memory_bytes() const;

  // Whether the kernel killed one of its processes for memory since
  // start_test.
  bool memory_limit_hit() const;

 private:
  control_group() = default;
  std::uint64_t oom_kills() const;

  bool unified_ = false;
  std::vector<std::string> directories_;  // v2: one; v1: memory, pids, cpuacct
  int cpu_ = -1;         // cpu.stat or cpuacct.usage
  int peak_ = -1;        // memory.peak or memory.max_usage_in_bytes
  int current_ = -1;     // memory.current, where memory.peak cannot be reset
  int events_ = -1;      // memory.events or memory.oom_control
  bool peak_polled_ = false;
  std::uint64_t polled_peak_ = 0;
  std::uint64_t cpu_at_start_ = 0;
  std::uint64_t oom_kills_at_start_ = 0;
};

}  // namespace judge
