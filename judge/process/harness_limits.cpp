#include "harness_limits.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace judge {
namespace {

// What one job holds at most while a test runs: descriptors (its streams'
// pipes and files, the directories, the checker's workspace, the sandbox's
// sockets and box) and processes of the harness's user (the sandbox's
// keeper and init, the program, the checker).
constexpr std::uint64_t descriptors_per_job = 32;
constexpr std::uint64_t descriptors_kept = 64;  // the harness's own
constexpr std::uint64_t processes_per_job = 4;
// The memory of one job's harness side: its captured streams and files.
constexpr std::uint64_t harness_bytes_per_job = 8 * 1024 * 1024;

std::uint64_t available_memory() {
  std::ifstream info("/proc/meminfo");
  for (std::string key; info >> key;) {
    std::uint64_t kib = 0;
    info >> kib;
    if (key == "MemAvailable:") return kib * 1024;
    info.ignore(256, '\n');
  }
  return 0;
}

}  // namespace

void raise_descriptor_limit() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
}

unsigned fit_jobs(unsigned requested, std::uint64_t memory_limit, std::string& note) {
  std::uint64_t fit = requested;
  std::string reason;
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    std::uint64_t room = files.rlim_cur > descriptors_kept ? files.rlim_cur - descriptors_kept : 0;
    std::uint64_t jobs = std::max<std::uint64_t>(1, room / descriptors_per_job);
    if (jobs < fit) {
      fit = jobs;
      reason = "the open-file limit of " + std::to_string(files.rlim_cur);
    }
  }
  rlimit processes{};
  if (geteuid() != 0 && getrlimit(RLIMIT_NPROC, &processes) == 0 &&
      processes.rlim_cur != RLIM_INFINITY) {
    std::uint64_t jobs = std::max<std::uint64_t>(1, processes.rlim_cur / (2 * processes_per_job));
    if (jobs < fit) {
      fit = jobs;
      reason = "the process limit of " + std::to_string(processes.rlim_cur);
    }
  }
  if (std::uint64_t memory = available_memory()) {
    std::uint64_t jobs = std::max<std::uint64_t>(1, memory / (harness_bytes_per_job + memory_limit));
    if (jobs < fit) {
      fit = jobs;
      reason = "the memory available (" + std::to_string(memory >> 20) + " MiB)";
    }
  }
  if (fit < requested) {
    note = std::to_string(requested) + " jobs asked for, " + std::to_string(fit) +
           " run at once: " + reason + " holds no more";
  }
  return static_cast<unsigned>(fit);
}

}  // namespace judge
