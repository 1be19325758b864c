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
pid_t start_in_box(sandbox& box, const child_plan& plan, const process_limits& limits,
                   std::string& error) {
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
  return box.start(what, error);
}

}  // namespace

found_program find_program(const std::string& command, const char* search_path) {
  found_program found;
  std::string& error = found.error;
  auto usable = [&error](const std::filesystem::path& candidate) {
    struct stat status {};
    if (stat(candidate.c_str(), &status) != 0) {
      error = "no such program";
      return false;
    }
    if (!S_ISREG(status.st_mode)) {
      error = "not a regular file";
      return false;
    }
    if (access(candidate.c_str(), X_OK) != 0) {
      error = "not executable";
      return false;
    }
    return true;
  };
  if (command.empty()) {
    error = "empty program name";
    return found;
  }
  if (command.find('/') != std::string::npos) {
    if (usable(command)) found.path = std::filesystem::absolute(command);
    return found;
  }
  if (search_path == nullptr) search_path = std::getenv("PATH");
  std::string entries = search_path != nullptr ? search_path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (true) {
    std::size_t end = entries.find(':', start);
    std::string entry = entries.substr(start, end - start);
    std::filesystem::path candidate = std::filesystem::path(entry.empty() ? "." : entry) / command;
    if (usable(candidate)) {
      found.path = std::filesystem::absolute(candidate);
      return found;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  error = "no such program in PATH";
  return found;
}

process_result run_process(const std::vector<std::string>& command,
                           const std::filesystem::path& directory, const process_limits& limits,
                           const process_streams& streams) {
  process_result result;
  if (stop_requested()) {
    result.start_error = "stopped";
    return result;
  }
  if (command.empty()) {
    result.start_error = "no program given";
    return result;
  }
  // A path is started as it is (made absolute, since the child changes its
  // directory first), and looked at only when exec refuses it; a bare name
  // is searched for in PATH.
  bool is_path = command[0].find('/') != std::string::npos;
  std::error_code no_directory;
  found_program searched =
      is_path ? found_program{} : find_program(command[0], streams.box ? sandbox_path : nullptr);
  result.start_error = searched.error;
  std::filesystem::path program = !is_path ? searched.path
                                  : command[0].front() == '/'
                                      ? std::filesystem::path(command[0])
                                      : std::filesystem::absolute(command[0], no_directory);
  if (program.empty()) return result;
  const start_setup& setup = setup_starts();

  std::string program_text = program.string();
  std::string directory_text = directory.string();
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  pipe_ends output, error_output;
  bool capture_output = streams.output < 0;
  capture_files* files =
      streams.captures != nullptr && streams.captures->made() ? streams.captures : nullptr;
  if (files == nullptr && ((capture_output && !open_pipe(output)) || !open_pipe(error_output))) {
    result.start_error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return result;
  }
  child_plan plan;
  plan.program = program_text.c_str();
  plan.argv = argv.data();
  plan.directory = directory_text.c_str();
  plan.limits = &limits;
  plan.setup = &setup;
  plan.input = streams.input;
  plan.output = !capture_output ? streams.output
                : files != nullptr ? files->output()
                                   : output.write_end;
  plan.error_output = files != nullptr ? files->error_output() : error_output.write_end;

  clock_type::time_point started = clock_type::now();
  sandbox* box = streams.box;
  std::string box_error;
  pid_t child = box != nullptr ? start_in_box(*box, plan, limits, box_error) : start_program(plan);
  int start_errno = errno;
  close_descriptor(output.write_end);
  close_descriptor(error_output.write_end);
  if (child < 0) {
    result.start_error =
        box != nullptr ? box_error : std::string("cannot start a process: ") + std::strerror(start_errno);
    return result;
  }
  control_group* group = box != nullptr ? box->group() : nullptr;
  register_group(child);
  if (stop_requested()) kill(-child, SIGKILL);

  std::array<capture, 2> captures{
      capture{output.read_end, &result.standard_output, nullptr, &result.output_cut,
              limits.captured_bytes, 0},
      capture{error_output.read_end, &result.standard_error, &result.standard_error_tail,
              &result.output_cut, limits.captured_bytes, limits.error_tail_bytes}};
  output.read_end = -1;
  error_output.read_end = -1;

  std::optional<process_ending> limit_hit;
  // The end of the main process is seen on its process descriptor, or,
  // where the system has none, by looking at it each time round.
  int exit_watch = plan.failure != 0 ? -1 : watch_exit(child);
  if (plan.failure == 0) {
    clock_type::time_point next_cpu_look = started + cpu_look_interval;
    while (exit_watch >= 0 || !main_process_ended(child)) {
      clock_type::time_point now = clock_type::now();
      if (limits.wall && now - started > *limits.wall) {
        limit_hit = process_ending::wall_limit;
      } else if (limits.cpu && now >= next_cpu_look) {
        next_cpu_look = now + cpu_look_interval;
        double used = group != nullptr ? group->cpu_seconds() : running_cpu_seconds(child);
        if (group != nullptr) group->look_at_memory();
        if (used > std::chrono::duration<double>(*limits.cpu).count()) {
          limit_hit = process_ending::cpu_limit;
        }
      }
      if (limit_hit) {
        kill(-child, SIGKILL);
        kill(child, SIGKILL);
        break;
      }
      // Woken by output, by the end of the process, or for the next look.
      auto wait = limits.cpu ? next_cpu_look - now : std::chrono::milliseconds(100);
      if (limits.wall) wait = std::min(wait, started + *limits.wall - now);
      int timeout_ms = static_cast<int>(std::clamp<std::int64_t>(
          std::chrono::ceil<std::chrono::milliseconds>(wait).count(), 1, 100));
      if (pump(captures, timeout_ms, exit_watch)) break;
    }
  }

  // The main process has ended or is being killed: end its whole group too.
  int status = 0;
  rusage usage{};
  siginfo_t end{};
  while (limit_hit && waitid(P_PID, static_cast<id_t>(child), &end, WEXITED | WNOWAIT) != 0 &&
         errno == EINTR) {
  }
  result.wall_seconds = std::chrono::duration<double>(clock_type::now() - started).count();
  kill(-child, SIGKILL);
  clock_type::time_point drain_end = clock_type::now() + drain_time;
  while ((captures[0].descriptor >= 0 || captures[1].descriptor >= 0) &&
         clock_type::now() < drain_end) {
    pump(captures, 5);
  }
  close_descriptor(captures[0].descriptor);
  close_descriptor(captures[1].descriptor);
  captures[1].finish_tail();
  close_descriptor(exit_watch);
  while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  end_group(child);
  unregister_group(child);
  if (files != nullptr) {
    // The whole group is gone: nothing writes to the files any more. Files
    // that cannot be emptied would give their bytes to the next run too.
    bool emptied = !capture_output || take_captured_file(files->output(), captures[0]);
    if (!take_captured_file(files->error_output(), captures[1]) || !emptied) files->discard();
  }

  result.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  result.peak_memory_bytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
  if (box != nullptr) {
    // The init's status is the box's; the program's comes from the init.
    result.sandboxed = true;
    int exec_error = 0;
    result.peak_memory_bytes = 0;
    int program_status = box->program_status(exec_error, result.peak_memory_bytes);
    if (exec_error != 0) plan.failure = exec_error;
    if (program_status >= 0) status = program_status;
    if (group != nullptr) {
      result.cpu_seconds = group->cpu_seconds();
      result.peak_memory_bytes = group->peak_memory_bytes();
      result.memory_limit_hit = limits.memory_bytes && group->memory_limit_hit();
      result.memory_counted_by = group->layout();
    }
  }

  if (plan.failure != 0) {
    result.ending = process_ending::failed_to_start;
    found_program looked_at = is_path ? find_program(command[0]) : found_program{};
    result.start_error = !is_path || !looked_at.path.empty() ? std::strerror(plan.failure)
                                                             : looked_at.error;
  } else if (limit_hit) {
    result.ending = *limit_hit;
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
    result.ending =
        result.signal == SIGXCPU ? process_ending::cpu_limit : process_ending::signalled;
  } else {
    result.exit_status = WEXITSTATUS(status);
    result.ending = process_ending::exited;
  }
  if (result.ending != process_ending::failed_to_start && limits.cpu &&
      result.cpu_seconds > std::chrono::duration<double>(*limits.cpu).count()) {
    result.ending = process_ending::cpu_limit;
  }
  return result;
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
