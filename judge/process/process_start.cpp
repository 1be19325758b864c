#include "process_start.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>

extern char** environ;

namespace judge {
namespace {

// The child's stack until it execs; it runs only the short start routine.
constexpr std::size_t child_stack_bytes = 64 * 1024;

// "/proc/<process>/fd/<descriptor>" into path, which holds 64 bytes.
void descriptor_path(char* path, pid_t process, int descriptor) {
  std::snprintf(path, 64, "/proc/%d/fd/%d", static_cast<int>(process), descriptor);
}

void set_limit(int resource, std::uint64_t value) {
  rlim_t limit_value = value >= RLIM_INFINITY ? RLIM_INFINITY - 1 : static_cast<rlim_t>(value);
  rlimit limit{limit_value, limit_value};
  setrlimit(resource, &limit);
}

// dup2 that also clears close-on-exec when the descriptor already is the
// target.
bool place_stream(int from, int to) {
  if (from == to) return fcntl(to, F_SETFD, 0) == 0;
  return dup2(from, to) == to;
}

// Opens path as the descriptor target, in a table of the child's own.
bool reopen_stream(const char* path, int flags, int target) {
  int opened = open(path, flags);
  if (opened < 0) return false;
  if (opened == target) return true;
  bool placed = dup2(opened, target) == target;
  close(opened);
  return placed;
}

// The child's start routine, on its own stack, in the harness's memory,
// while the calling thread waits: only plain system calls, no allocation, no
// lock. It reports a failure through plan->failure and ends with _exit.
extern "C" int start_child(void* argument) {
  child_plan* plan = static_cast<child_plan*>(argument);
  const process_limits& limits = *plan->limits;
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (limits.cpu) {
    double seconds = std::chrono::duration<double>(*limits.cpu).count();
    set_limit(RLIMIT_CPU, static_cast<std::uint64_t>(std::ceil(seconds)) + 1);
  }
  if (limits.memory_bytes) set_limit(RLIMIT_AS, *limits.memory_bytes);
  if (limits.file_bytes) set_limit(RLIMIT_FSIZE, *limits.file_bytes);
  set_limit(RLIMIT_CORE, 0);

  for (std::size_t i = 0; i < plan->setup->reset_count; ++i) {
    signal(plan->setup->reset_signals[i], SIG_DFL);
  }
  bool placed = false;
  if (plan->setup->share_descriptors) {
    // A table of its own with 0, 1 and 2 alone, then each stream opened anew.
    placed = syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_UNSHARE) == 0 &&
             reopen_stream(plan->input_path, O_RDONLY, 0) &&
             reopen_stream(plan->output_path, O_WRONLY, 1) &&
             reopen_stream(plan->error_path, O_WRONLY, 2);
  } else {
    int input = plan->input >= 0 ? plan->input : plan->setup->null_input;
    placed = input >= 0 && place_stream(input, 0) && place_stream(plan->output, 1) &&
             place_stream(plan->error_output, 2);
  }
  if (!placed || chdir(plan->directory) != 0) {
    plan->failure = errno;
    _exit(127);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(plan->program, plan->argv, environ);
  plan->failure = errno;
  _exit(127);
}

}  // namespace

const start_setup& setup_starts() {
  static const start_setup setup = [] {
    start_setup made;
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    made.harness = getpid();
    made.null_input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    char probe[64];
    descriptor_path(probe, made.harness, made.null_input);
    int reopened = open(probe, O_RDONLY | O_CLOEXEC);
    // close_range over an empty range tells whether the call exists.
    made.share_descriptors = reopened >= 0 && syscall(SYS_close_range, ~0U, ~0U, 0) == 0;
    if (reopened >= 0) close(reopened);
    made.reset_signals[made.reset_count++] = SIGPIPE;
    for (int signal_number : {SIGXFSZ, SIGXCPU, SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
      struct sigaction current {};
      if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
        made.reset_signals[made.reset_count++] = signal_number;
      }
    }
    return made;
  }();
  return setup;
}

pid_t start_program(child_plan& plan) {
  const start_setup& setup = *plan.setup;
  if (setup.share_descriptors) {
    if (plan.input >= 0) descriptor_path(plan.input_path, setup.harness, plan.input);
    descriptor_path(plan.output_path, setup.harness, plan.output);
    descriptor_path(plan.error_path, setup.harness, plan.error_output);
  }
  // One stack for each thread, made once: mapping and unmapping one for
  // every start would make every start flush the other threads' TLBs.
  thread_local std::unique_ptr<char[]> stack(new char[child_stack_bytes]);
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  int flags = CLONE_VM | CLONE_VFORK | SIGCHLD;
  if (plan.setup->share_descriptors) flags |= CLONE_FILES;
  pid_t child = clone(start_child, stack.get() + child_stack_bytes, flags, &plan);
  int clone_error = errno;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = clone_error;
  return child;
}

}  // namespace judge
