// The sandbox every program under test runs in: one per worker, made once
// and used test after test.
//
// What it promises, for each test:
// - Nothing of the program's process tree survives the test: each worker
//   has a pid namespace of its own, whose first process mounts its /proc;
//   the program runs under an init of its own in it, a subreaper, which
//   when the program ends kills every other process of the namespace and
//   reaps them all. When the init itself is killed (by the harness, for a
//   limit, or by the program, which as judge's own user may signal it) the
//   namespace's first process sweeps what is left before the harness goes
//   on. /proc shows the test's processes and that first process only.
// - No network but a loopback of the worker's own; the worker's own System
//   V IPC and host name.
// - A file system of its own: a read-only copy of the system (/usr, /bin,
//   /sbin, /lib*, /etc, /opt), a minimal /dev (null, zero, full, random,
//   urandom), a /proc of its own pid namespace, and its box: a file system
//   in memory, at box_path(), whose size is the problem input and the output
//   limit together, so that every byte written in it counts toward the
//   output limit; /tmp leads into it (unless a path shown lies in /tmp). The test set, its references, other
//   tests' and workers' directories, the checker's directory, judge's
//   scratch space and $HOME are not in it; a path of those that lies inside
//   a system directory is covered by an empty directory.
// - A clean environment: PATH=/usr/local/bin:/usr/bin:/bin, HOME and
//   TMPDIR the box, LANG=C.UTF-8; nothing of judge's. A bare program name
//   is looked for in that PATH.
// - An unprivileged user, in a user namespace of the worker's own, with no
//   capability at all (none kept across exec, none gained by it): when
//   judge is not root, the namespace's root, mapped to judge's user; when
//   judge is root, the namespace's user 1, mapped to a user of the worker's
//   own (box_user_base plus the worker's number), and no group of judge's.
//   It cannot see judge's processes, let alone signal them.
// - Limits: the process and thread count (the cgroup's pids.max, else
//   RLIMIT_NPROC in its user namespace), CPU time and memory of the whole
//   tree counted by the worker's cgroup (control_group.h), each file's size
//   by RLIMIT_FSIZE. Where no cgroup can be had the memory limit falls back
//   to RLIMIT_AS of each process and the CPU time to what the init reaped.
//
// What it needs from the machine: user namespaces (root, or unprivileged
// user namespaces), the new mount API (Linux 5.12), and for the tree's
// memory a cgroup judge may make groups in (control_group.h).
//
// How it is made: a keeper process per worker, judge itself started again
// as `judge sandbox-keeper`, single-threaded, makes the namespaces and the
// file system once and then starts each test's init on request, as a child
// of judge (CLONE_PARENT), so that judge waits for it and kills it as it
// does an unsandboxed program. The keeper ends with judge's end of its
// socket.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "failure.h"
#include "control_group.h"

namespace judge {

// The default of --process-limit: processes and threads at once.
constexpr unsigned default_process_limit = 64;

// The PATH of every sandboxed program.
constexpr const char* sandbox_path = "/usr/local/bin:/usr/bin:/bin";

// The first user of the boxes when judge runs as root.
constexpr uid_t box_user_base = 1600000000;

// What one worker's sandbox holds besides the system.
struct sandbox_config {
  // Files and directories shown read-only at their own paths (the program,
  // an interpreter's script).
  std::vector<std::filesystem::path> visible;
  // Directories covered, should they lie inside a system directory.
  std::vector<std::filesystem::path> hidden;
  // A directory bound writable as the box instead of a file system in
  // memory (a compile step's build directory); the box is then at its path.
  std::optional<std::filesystem::path> writable;
  unsigned process_limit = default_process_limit;
  std::optional<std::uint64_t> memory_bytes;  // the tree's memory limit
};

// What a test's program is started with; made before the start.
struct sandbox_start {
  const char* program = nullptr;
  char* const* argv = nullptr;
  int input = -1;  // -1: /dev/null
  int output = -1;
  int error_output = -1;
  std::optional<std::uint64_t> cpu_backstop_seconds;  // RLIMIT_CPU
  std::optional<std::uint64_t> file_bytes;            // RLIMIT_FSIZE
  // RLIMIT_AS, where the worker has no cgroup to count the tree's memory.
  std::optional<std::uint64_t> address_space_bytes;
  std::uint64_t box_bytes = 0;                        // the box's size
};

class sandbox {
 public:
  explicit sandbox(const sandbox_config& config);
  ~sandbox();  // ends the keeper and removes the cgroup
  sandbox(const sandbox&) = delete;
  sandbox& operator=(const sandbox&) = delete;

  // Whether it was made; why not.
  expected<void> made() const { return status_; }

  // The box: where the program sees it, and the harness's descriptor of it
  // (its directory in memory, or the writable directory).
  const std::filesystem::path& box_path() const { return box_path_; }
  int box_descriptor() const { return box_; }
  // The box's user as the harness sees it: the program's.
  uid_t box_user() const { return user_; }

  // Whether the box is the configuration's writable directory.
  bool writable() const { return writable_; }

  // The worker's cgroup, or nullptr where none could be had (why_no_group()).
  control_group* group() const { return group_.get(); }
  const std::string& why_no_group() const { return why_no_group_; }

  // Starts a test's program: the init's process id (a child of the caller's
  // process, in a process group of its own), or why it could not. The init
  // is in the cgroup, born there, and its program started when this
  // returns.
  expected<pid_t> start(const sandbox_start& what);

  // After the init was reaped: how the program ended (a wait status), or -1
  // when the init was killed first; exec_error is set when the program
  // could not be started, peak_memory_bytes to the largest peak resident
  // memory of the processes the init reaped (the init itself shares the
  // keeper's memory, which is no part of the program's).
  int program_status(int& exec_error, std::uint64_t& peak_memory_bytes);

 private:
  expected<void> status_;
  std::filesystem::path box_path_;
  int box_ = -1;
  bool writable_ = false;
  uid_t user_ = 0;
  int keeper_socket_ = -1;
  pid_t keeper_ = -1;
  int test_channel_ = -1;  // the running test's end of its channel to the init
  std::unique_ptr<control_group> group_;
  std::string why_no_group_;
  std::optional<std::uint64_t> memory_bytes_;
  unsigned process_limit_ = default_process_limit;
};

// `judge sandbox-keeper FD`: the keeper of one worker's sandbox, talking on
// the socket FD. Not for users; main starts it before anything else.
int sandbox_keeper_command(int argc, char** argv);

}  // namespace judge
