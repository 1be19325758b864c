#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "process_start.h"
#include "sandbox.h"

namespace judge {
namespace {

using clock_type = std::chrono::steady_clock;

// How often a running program's CPU time is looked at.
constexpr auto cpu_look_interval = std::chrono::milliseconds(5);

// How long output is still read after the group was killed: a process that
// left the group may hold the pipes open for ever.
constexpr auto drain_time = std::chrono::milliseconds(200);

// How long the processes of a killed group may take to be gone. Only a
// process that left the group, holding a zombie of it, makes this wait last.
constexpr auto group_end_time = std::chrono::seconds(2);

std::atomic<bool> stopping{false};

// Process groups now running, for kill_running_groups; 0 is a free slot.
std::array<std::atomic<pid_t>, 1024> running_groups{};

void register_group(pid_t group) {
  for (std::atomic<pid_t>& slot : running_groups) {
    pid_t free_slot = 0;
    if (slot.compare_exchange_strong(free_slot, group)) return;
  }
}

void unregister_group(pid_t group) {
  for (std::atomic<pid_t>& slot : running_groups) {
    pid_t expected = group;
    if (slot.compare_exchange_strong(expected, 0)) return;
  }
}

void close_descriptor(int& descriptor) {
  if (descriptor >= 0) close(descriptor);
  descriptor = -1;
}

// A pipe whose both ends are closed on exec.
struct pipe_ends {
  int read_end = -1;
  int write_end = -1;
  ~pipe_ends() {
    close_descriptor(read_end);
    close_descriptor(write_end);
  }
};

bool open_pipe(pipe_ends& ends) {
  int descriptors[2];
  if (pipe2(descriptors, O_CLOEXEC) != 0) return false;
  ends.read_end = descriptors[0];
  ends.write_end = descriptors[1];
  return true;
}

// One captured output stream: the first head_cap bytes are kept, and the
// last tail_cap bytes when tail is given.
struct capture {
  int descriptor = -1;
  std::string* head = nullptr;
  std::string* tail = nullptr;
  bool* cut = nullptr;
  std::size_t head_cap = 0;
  std::size_t tail_cap = 0;

  // Reads what is there; false once the stream has ended.
  bool read_some() {
    char chunk[65536];
    ssize_t got = read(descriptor, chunk, sizeof chunk);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (got <= 0) {
      close_descriptor(descriptor);
      return false;
    }
    std::size_t size = static_cast<std::size_t>(got);
    std::size_t room = head_cap - std::min(head_cap, head->size());
    std::size_t taken = std::min(room, size);
    head->append(chunk, taken);
    if (taken < size) *cut = true;
    if (tail != nullptr && tail_cap > 0) {
      std::size_t kept = std::min(size, tail_cap);
      tail->append(chunk + size - kept, kept);
      // Trimmed only when twice the cap, so the tail costs linear time.
      if (tail->size() >= 2 * tail_cap) tail->erase(0, tail->size() - tail_cap);
    }
    return true;
  }

  void finish_tail() const {
    if (tail != nullptr && tail->size() > tail_cap) tail->erase(0, tail->size() - tail_cap);
  }
};

// Takes what a run wrote to file, as a capture of a pipe would have, and
// empties the file for the next run; false when it cannot be emptied.
bool take_captured_file(int file, const capture& into) {
  struct stat status {};
  if (fstat(file, &status) != 0) return false;
  if (status.st_size <= 0) return true;
  std::size_t size = static_cast<std::size_t>(status.st_size);
  auto read_at = [file](std::string& to, std::size_t count, std::size_t at) {
    to.resize(count);
    ssize_t got = pread(file, to.data(), count, static_cast<off_t>(at));
    to.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  };
  read_at(*into.head, std::min(size, into.head_cap), 0);
  if (size > into.head_cap) *into.cut = true;
  if (into.tail != nullptr && into.tail_cap > 0) {
    std::size_t kept = std::min(size, into.tail_cap);
    read_at(*into.tail, kept, size - kept);
  }
  return ftruncate(file, 0) == 0;
}

// Reads whatever the open captures have, waiting at most timeout_ms, or
// until exit_watch (a process descriptor, or -1) tells that the process
// ended; whether it told so.
bool pump(std::array<capture, 2>& captures, int timeout_ms, int exit_watch = -1) {
  std::array<pollfd, 3> watched{};
  nfds_t count = 0;
  std::array<capture*, 3> owner{};
  for (capture& stream : captures) {
    if (stream.descriptor < 0) continue;
    watched[count] = pollfd{stream.descriptor, POLLIN, 0};
    owner[count++] = &stream;
  }
  if (exit_watch >= 0) watched[count++] = pollfd{exit_watch, POLLIN, 0};
  if (count == 0) {
    if (timeout_ms > 0) usleep(static_cast<useconds_t>(timeout_ms) * 1000);
    return false;
  }
  if (poll(watched.data(), count, timeout_ms) <= 0) return false;
  bool exited = false;
  for (nfds_t i = 0; i < count; ++i) {
    if (watched[i].revents == 0) continue;
    if (owner[i] == nullptr) {
      exited = true;
      continue;
    }
    // Once every writer is gone (POLLHUP), reading on cannot block: read to
    // the end at once rather than poll again for it.
    bool writers_gone = (watched[i].revents & POLLHUP) != 0;
    while (owner[i]->read_some() && writers_gone) {
    }
  }
  return exited;
}

// A descriptor that becomes readable when the process ends, so that its end
// is seen at once rather than at the next look at its clocks; -1 where the
// system has none.
int watch_exit(pid_t process) { return static_cast<int>(syscall(SYS_pidfd_open, process, 0)); }

// User and system time of a running process and of the children it has
// waited for, from /proc; 0 when it cannot be read.
double running_cpu_seconds(pid_t process) {
  char name[64];
  std::snprintf(name, sizeof name, "/proc/%d/stat", static_cast<int>(process));
  int descriptor = open(name, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return 0;
  char text[1024];
  ssize_t got = read(descriptor, text, sizeof text - 1);
  close(descriptor);
  if (got <= 0) return 0;
  text[got] = '\0';
  const char* name_end = std::strrchr(text, ')');
  if (name_end == nullptr) return 0;
  // After the name: state (field 3) ... utime, stime, cutime, cstime (14 to 17).
  const char* at = name_end + 1;
  double ticks = 0;
  for (int number = 3; number <= 17 && *at != '\0'; ++number) {
    while (*at == ' ') ++at;
    char* end = nullptr;
    double field = std::strtod(at, &end);
    if (number >= 14) ticks += field;
    at = end != at ? end : at + 1;
    while (*at != ' ' && *at != '\0') ++at;
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool main_process_ended(pid_t process) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(process), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == process;
}

// Kills group and waits until none of its processes is left: the main
// process has been reaped already, its orphans come to the harness as the
// subreaper and are reaped here.
void end_group(pid_t group) {
  clock_type::time_point give_up = clock_type::now() + group_end_time;
  while (true) {
    if (kill(-group, SIGKILL) != 0 && errno == ESRCH) return;
    pid_t reaped = waitpid(-group, nullptr, __WALL);
    if (reaped > 0 || (reaped < 0 && errno == EINTR)) continue;
    if (kill(-group, 0) != 0 && errno == ESRCH) return;
    if (clock_type::now() > give_up) return;
    usleep(1000);
  }
}

// Starts plan's program in box, under limits; as start_program.
expected<pid_t> start_in_box(sandbox& box, const child_plan& plan, const process_limits& limits) {
  sandbox_start what;
  what.program = plan.program;
  what.argv = plan.argv;
  what.input = plan.input;
  what.output = plan.output;
  what.error_output = plan.error_output;
  if (limits.cpu) {
    double seconds = std::chrono::duration<double>(*limits.cpu).count();
    what.cpu_backstop_seconds = static_cast<std::uint64_t>(std::ceil(seconds)) + 1;
  }
  what.file_bytes = limits.file_bytes;
  what.address_space_bytes = limits.memory_bytes;
  // The box holds the problem input already, and what the program writes.
  struct stat input {};
  std::uint64_t held = fstatat(box.box_descriptor(), "korlane.in", &input, AT_SYMLINK_NOFOLLOW) == 0
                           ? static_cast<std::uint64_t>(input.st_size)
                           : 0;
  what.box_bytes = held + limits.file_bytes.value_or(std::uint64_t{1} << 30) + 64 * 1024;
  return box.start(what);
}

// One run from its start to its result: what each step hands on to the
// next. The child's plan and the captures point into it, so it stays where
// it was made.
struct running_program {
  running_program(const std::vector<std::string>& its_command, const process_limits& its_limits,
                  const process_streams& its_streams)
      : command(its_command), limits(its_limits), streams(its_streams) {}
  running_program(const running_program&) = delete;
  running_program& operator=(const running_program&) = delete;

  const std::vector<std::string>& command;
  const process_limits& limits;
  const process_streams& streams;
  process_result result;
  bool is_path = false;  // command[0] holds a '/': not searched for
  std::string program_text;
  std::string directory_text;
  std::vector<char*> argv;
  pipe_ends output, error_output;
  bool capture_output = false;
  capture_files* files = nullptr;
  child_plan plan;
  sandbox* box = nullptr;
  control_group* group = nullptr;
  clock_type::time_point started;
  pid_t child = -1;
  std::array<capture, 2> captures{};
  int exit_watch = -1;
  std::optional<process_ending> limit_hit;
  int status = 0;
  rusage usage{};
};

// The program command[0] starts. A path is started as it is (made absolute,
// since the child changes its directory first), and looked at only when
// exec refuses it; a bare name is searched for in PATH. Empty, with the
// reason in start_failure, when there is no such program.
std::filesystem::path program_to_start(running_program& run) {
  const std::string& name = run.command[0];
  run.is_path = name.find('/') != std::string::npos;
  std::error_code no_directory;
  if (run.is_path)
    return name.front() == '/' ? std::filesystem::path(name)
                               : std::filesystem::absolute(name, no_directory);
  expected<std::filesystem::path> searched =
      find_program(name, run.streams.box ? sandbox_path : nullptr);
  if (!searched) {
    run.result.start_failure = searched.error();
    return {};
  }
  return *searched;
}

// The child's plan, made before the start since the child may not allocate:
// the program, its words and directory, and its streams (the caller's file,
// the capture files, or pipes made here); false, with the reason in
// start_failure, when a pipe cannot be made.
bool make_plan(running_program& run, const std::filesystem::path& program,
               const std::filesystem::path& directory) {
  const start_setup& setup = setup_starts();
  run.program_text = program.string();
  run.directory_text = directory.string();
  for (const std::string& word : run.command) run.argv.push_back(const_cast<char*>(word.c_str()));
  run.argv.push_back(nullptr);

  const process_streams& streams = run.streams;
  run.capture_output = streams.output < 0;
  run.files = streams.captures != nullptr && streams.captures->made() ? streams.captures : nullptr;
  if (run.files == nullptr &&
      ((run.capture_output && !open_pipe(run.output)) || !open_pipe(run.error_output))) {
    run.result.start_failure =
        failure{failure_kind::system, {}, std::string("cannot make a pipe: ") + std::strerror(errno)};
    return false;
  }
  child_plan& plan = run.plan;
  plan.program = run.program_text.c_str();
  plan.argv = run.argv.data();
  plan.directory = run.directory_text.c_str();
  plan.limits = &run.limits;
  plan.setup = &setup;
  plan.input = streams.input;
  plan.output = !run.capture_output ? streams.output
                : run.files != nullptr ? run.files->output()
                                       : run.output.write_end;
  plan.error_output = run.files != nullptr ? run.files->error_output() : run.error_output.write_end;
  return true;
}

// Start: the program started on its plan, in its sandbox if it has one; the
// pipes' write ends closed, so that their end is seen once the group is
// gone; the group registered, so that a stop kills it; the read ends handed
// to the captures. False, with the reason in start_failure, when nothing
// started.
bool start(running_program& run) {
  process_result& result = run.result;
  run.started = clock_type::now();
  run.box = run.streams.box;
  expected<pid_t> child = run.box != nullptr ? start_in_box(*run.box, run.plan, run.limits)
                                             : expected<pid_t>(start_program(run.plan));
  int start_errno = errno;
  close_descriptor(run.output.write_end);
  close_descriptor(run.error_output.write_end);
  if (child && *child < 0)
    child = failure{failure_kind::system, {},
                    std::string("cannot start a process: ") + std::strerror(start_errno)};
  if (!child) {
    result.start_failure = child.error();
    return false;
  }
  run.child = *child;
  run.group = run.box != nullptr ? run.box->group() : nullptr;
  register_group(run.child);
  if (stop_requested()) kill(-run.child, SIGKILL);

  run.captures = {capture{run.output.read_end, &result.standard_output, nullptr, &result.output_cut,
                          run.limits.captured_bytes, 0},
                  capture{run.error_output.read_end, &result.standard_error,
                          &result.standard_error_tail, &result.output_cut,
                          run.limits.captured_bytes, run.limits.error_tail_bytes}};
  run.output.read_end = -1;
  run.error_output.read_end = -1;
  return true;
}

// The limit the run has gone past by now, if any. The wall clock is looked
// at each time; CPU time (and the cgroup's memory) at next_cpu_look, which
// then moves on, since reading them costs a look at the system's counters.
std::optional<process_ending> limit_exceeded(const running_program& run, clock_type::time_point now,
                                             clock_type::time_point& next_cpu_look) {
  const process_limits& limits = run.limits;
  if (limits.wall && now - run.started > *limits.wall) return process_ending::wall_limit;
  if (!limits.cpu || now < next_cpu_look) return std::nullopt;
  next_cpu_look = now + cpu_look_interval;
  double used = run.group != nullptr ? run.group->cpu_seconds() : running_cpu_seconds(run.child);
  if (run.group != nullptr) run.group->look_at_memory();
  if (used > std::chrono::duration<double>(*limits.cpu).count()) return process_ending::cpu_limit;
  return std::nullopt;
}

// How long the watch may wait for output or the end of the process before
// it looks at the clocks again: in milliseconds, 1 to 100.
int next_wait_ms(const running_program& run, clock_type::time_point now,
                 clock_type::time_point next_cpu_look) {
  const process_limits& limits = run.limits;
  auto wait = limits.cpu ? next_cpu_look - now : std::chrono::milliseconds(100);
  if (limits.wall) wait = std::min(wait, run.started + *limits.wall - now);
  return static_cast<int>(std::clamp<std::int64_t>(
      std::chrono::ceil<std::chrono::milliseconds>(wait).count(), 1, 100));
}

// Watch: until the main process ends, its output is read as it comes and
// its clocks are looked at; a limit gone past kills its group at once. A
// program whose start failed in the child is not watched.
void watch(running_program& run) {
  // The end of the main process is seen on its process descriptor, or,
  // where the system has none, by looking at it each time round.
  run.exit_watch = run.plan.failure != 0 ? -1 : watch_exit(run.child);
  if (run.plan.failure != 0) return;
  clock_type::time_point next_cpu_look = run.started + cpu_look_interval;
  while (run.exit_watch >= 0 || !main_process_ended(run.child)) {
    clock_type::time_point now = clock_type::now();
    run.limit_hit = limit_exceeded(run, now, next_cpu_look);
    if (run.limit_hit) {
      kill(-run.child, SIGKILL);
      kill(run.child, SIGKILL);
      return;
    }
    // Woken by output, by the end of the process, or for the next look.
    if (pump(run.captures, next_wait_ms(run, now, next_cpu_look), run.exit_watch)) return;
  }
}

// Reads what is left in the pipes for at most drain_time, then closes them:
// a process that left the group may hold them open for ever.
void drain(std::array<capture, 2>& captures) {
  clock_type::time_point drain_end = clock_type::now() + drain_time;
  while ((captures[0].descriptor >= 0 || captures[1].descriptor >= 0) &&
         clock_type::now() < drain_end) {
    pump(captures, 5);
  }
  close_descriptor(captures[0].descriptor);
  close_descriptor(captures[1].descriptor);
  captures[1].finish_tail();
}

// Reap: the main process has ended or is being killed; its whole group is
// ended too, what it wrote is read, and it is waited for, so that nothing
// of it runs on after the run. The capture files are read back only then,
// when nothing writes to them any more.
void reap(running_program& run) {
  siginfo_t end{};
  while (run.limit_hit &&
         waitid(P_PID, static_cast<id_t>(run.child), &end, WEXITED | WNOWAIT) != 0 &&
         errno == EINTR) {
  }
  run.result.wall_seconds = std::chrono::duration<double>(clock_type::now() - run.started).count();
  kill(-run.child, SIGKILL);
  drain(run.captures);
  close_descriptor(run.exit_watch);
  while (wait4(run.child, &run.status, 0, &run.usage) < 0 && errno == EINTR) {
  }
  end_group(run.child);
  unregister_group(run.child);
  if (run.files != nullptr) {
    // Files that cannot be emptied would give their bytes to the next run too.
    bool emptied = !run.capture_output || take_captured_file(run.files->output(), run.captures[0]);
    if (!take_captured_file(run.files->error_output(), run.captures[1]) || !emptied) {
      run.files->discard();
    }
  }
}

// What a sandboxed run's box knows better than the wait: the init's status
// is the box's, the program's comes from the init, and with a cgroup the
// CPU time and memory are the whole tree's.
void take_box_facts(running_program& run) {
  process_result& result = run.result;
  result.sandboxed = true;
  int exec_error = 0;
  result.peak_memory_bytes = 0;
  int program_status = run.box->program_status(exec_error, result.peak_memory_bytes);
  if (exec_error != 0) run.plan.failure = exec_error;
  if (program_status >= 0) run.status = program_status;
  if (run.group != nullptr) {
    result.cpu_seconds = run.group->cpu_seconds();
    result.peak_memory_bytes = run.group->peak_memory_bytes();
    result.memory_limit_hit = run.limits.memory_bytes && run.group->memory_limit_hit();
    result.memory_counted_by = run.group->layout();
  }
}

// How the run ended, from the facts gathered: a start that failed, a limit
// the watch saw, the signal or the exit status; CPU time past its limit
// counts as that limit whatever ended the program.
void decide_ending(running_program& run) {
  process_result& result = run.result;
  if (run.plan.failure != 0) {
    result.ending = process_ending::failed_to_start;
    // A path exec refused is looked at now, to say why.
    expected<std::filesystem::path> looked_at =
        run.is_path ? find_program(run.command[0]) : expected<std::filesystem::path>();
    result.start_failure =
        looked_at ? failure{failure_kind::system, run.command[0], std::strerror(run.plan.failure)}
                  : looked_at.error();
  } else if (run.limit_hit) {
    result.ending = *run.limit_hit;
  } else if (WIFSIGNALED(run.status)) {
    result.signal = WTERMSIG(run.status);
    result.ending =
        result.signal == SIGXCPU ? process_ending::cpu_limit : process_ending::signalled;
  } else {
    result.exit_status = WEXITSTATUS(run.status);
    result.ending = process_ending::exited;
  }
  if (result.ending != process_ending::failed_to_start && run.limits.cpu &&
      result.cpu_seconds > std::chrono::duration<double>(*run.limits.cpu).count()) {
    result.ending = process_ending::cpu_limit;
  }
}

// Result: the facts of the reaped run (its times, its memory, how it
// ended) as the caller gets them; the verdict is the caller's.
process_result result_of(running_program& run) {
  process_result& result = run.result;
  result.cpu_seconds =
      static_cast<double>(run.usage.ru_utime.tv_sec + run.usage.ru_stime.tv_sec) +
      static_cast<double>(run.usage.ru_utime.tv_usec + run.usage.ru_stime.tv_usec) / 1e6;
  result.peak_memory_bytes = static_cast<std::uint64_t>(run.usage.ru_maxrss) * 1024;
  if (run.box != nullptr) take_box_facts(run);
  decide_ending(run);
  return std::move(result);
}

}  // namespace

expected<std::filesystem::path> find_program(const std::string& command,
                                             const char* search_path) {
  // Why candidate cannot be started; none when it can.
  auto refusal = [&command](const std::filesystem::path& candidate) -> std::optional<failure> {
    struct stat status {};
    if (stat(candidate.c_str(), &status) != 0)
      return failure{failure_kind::missing, command, "no such program"};
    if (!S_ISREG(status.st_mode)) return failure{failure_kind::unusable, command, "not a regular file"};
    if (access(candidate.c_str(), X_OK) != 0)
      return failure{failure_kind::unusable, command, "not executable"};
    return std::nullopt;
  };
  if (command.empty()) return failure{failure_kind::usage, {}, "empty program name"};
  if (command.find('/') != std::string::npos) {
    if (std::optional<failure> refused = refusal(command)) return *refused;
    return std::filesystem::absolute(command);
  }
  if (search_path == nullptr) search_path = std::getenv("PATH");
  std::string entries = search_path != nullptr ? search_path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (true) {
    std::size_t end = entries.find(':', start);
    std::string entry = entries.substr(start, end - start);
    std::filesystem::path candidate = std::filesystem::path(entry.empty() ? "." : entry) / command;
    if (!refusal(candidate)) return std::filesystem::absolute(candidate);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return failure{failure_kind::missing, command, "no such program in PATH"};
}

process_result run_process(const std::vector<std::string>& command,
                           const std::filesystem::path& directory, const process_limits& limits,
                           const process_streams& streams) {
  running_program run(command, limits, streams);
  if (stop_requested()) {
    run.result.start_failure = failure{failure_kind::stopped, {}, "stopped"};
    return std::move(run.result);
  }
  if (command.empty()) {
    run.result.start_failure = failure{failure_kind::usage, {}, "no program given"};
    return std::move(run.result);
  }
  std::filesystem::path program = program_to_start(run);
  if (program.empty() || !make_plan(run, program, directory) || !start(run)) {
    return std::move(run.result);
  }
  watch(run);
  reap(run);
  return result_of(run);
}

void kill_running_groups() noexcept {
  for (std::atomic<pid_t>& slot : running_groups) {
    pid_t group = slot.load();
    if (group > 0) kill(-group, SIGKILL);
  }
}

void request_stop() noexcept {
  stopping = true;
  kill_running_groups();
}

bool stop_requested() noexcept { return stopping; }

}  // namespace judge
