#include "judge_test.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>

#include "checker_run.h"
#include "name_lookup.h"
#include "units.h"

namespace judge {
namespace {

using namespace std::chrono_literals;

// An open descriptor, closed at the end of its scope.
class descriptor {
 public:
  explicit descriptor(int value = -1) : value_(value) {}
  ~descriptor() {
    if (value_ >= 0) close(value_);
  }
  descriptor(const descriptor&) = delete;
  descriptor& operator=(const descriptor&) = delete;
  int get() const { return value_; }

 private:
  int value_;
};

// Writes all of bytes to descriptor; false, with errno set, when a write fails.
bool write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t wrote = write(descriptor, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

// A time limit for a message: "2 s", "0.25 s".
std::string time_text(std::optional<std::chrono::nanoseconds> limit) {
  return seconds_text(std::chrono::duration<double>(limit.value_or(0s)).count());
}

// Judges how the program ended; nothing when it finished cleanly.
std::optional<test_report> program_failure(const process_result& run,
                                           const test_settings& settings) {
  const process_limits& limits = settings.limits;
  test_report report;
  if (run.memory_limit_hit && run.ending != process_ending::failed_to_start) {
    report.result = verdict::memory_limit;
    report.message = "out of memory under the limit of " +
                     size_text(limits.memory_bytes.value_or(0)) + " (the process tree's)";
    return report;
  }
  switch (run.ending) {
    case process_ending::failed_to_start:
      report.result = verdict::runtime_error;
      report.message = "cannot start " + settings.program[0] + ": " + run.start_failure->message;
      return report;
    case process_ending::wall_limit:
      report.result = verdict::time_limit;
      report.message = "wall-clock limit of " + time_text(limits.wall) + " exceeded";
      return report;
    case process_ending::cpu_limit:
      report.result = verdict::time_limit;
      report.message = "CPU-time limit of " + time_text(limits.cpu) + " exceeded";
      return report;
    case process_ending::signalled:
      if (run.signal == SIGXFSZ) {
        report.result = verdict::runtime_error;
        report.message =
            "wrote a file beyond the output limit of " + size_text(limits.file_bytes.value_or(0));
        return report;
      }
      report.message = "killed by signal " + std::to_string(run.signal) + " (" +
                       std::string(sigabbrev_np(run.signal) ? sigabbrev_np(run.signal) : "?") + ")";
      break;
    case process_ending::exited:
      if (run.exit_status == 0) return std::nullopt;
      report.message = "exit status " + std::to_string(run.exit_status);
      break;
  }
  // Where the tree's memory is counted, the limit was reached or the kernel
  // killed for it; under a per-process cap, an allocation that fails usually
  // asks for about as much again as is already held.
  bool memory_exhausted =
      limits.memory_bytes &&
      (run.memory_counted_by.empty() ? run.peak_memory_bytes >= *limits.memory_bytes / 2
                                     : run.peak_memory_bytes >= *limits.memory_bytes);
  report.result = memory_exhausted ? verdict::memory_limit : verdict::runtime_error;
  if (memory_exhausted) {
    report.message = "out of memory under the limit of " + size_text(*limits.memory_bytes) + "; " +
                     report.message;
  }
  return report;
}

// Places the problem input in the program's directory as korlane.in, with
// KORLANE.IN as a second name of the same file.
expected<void> place_problem_input(std::string_view bytes, int directory) {
  descriptor out(
      openat(directory, "korlane.in", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (out.get() < 0 || !write_all(out.get(), bytes) ||
      linkat(directory, "korlane.in", directory, "KORLANE.IN", 0) != 0)
    return failure{failure_kind::unwritable, {},
                   std::string("cannot place the problem input: ") + std::strerror(errno)};
  return {};
}

// Whether name in directory is a regular file the harness can read, opened
// without following a link or blocking: the program is gone, so what is
// checked here is what the checker run copies. The owner's read permission
// is given back where the program took it.
bool readable_regular_file(int directory, const char* name) {
  struct stat status {};
  if (fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) {
    return false;
  }
  if ((status.st_mode & 0400) == 0) fchmodat(directory, name, (status.st_mode & 07777) | 0600, 0);
  descriptor file(openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat opened {};
  return file.get() >= 0 && fstat(file.get(), &opened) == 0 && S_ISREG(opened.st_mode) &&
         opened.st_ino == status.st_ino;
}

// The answer the program wrote, found as the layer finds "korlane.out": the
// exact name first, else the first entry in byte order that differs from it
// only in letter case (name_lookup.h); only a regular file counts (not a
// directory, a link or a FIFO of that name).
std::optional<std::string> find_answer(int directory) {
  std::optional<dos::long_string> found = dos::find_name(directory, "korlane.out");
  if (!found) return std::nullopt;
  std::string name(found->view());
  if (!readable_regular_file(directory, name.c_str())) return std::nullopt;
  return name;
}

// A file for the program's standard output, with no name while the program
// runs, so that nothing it does can replace it.
int open_output_file(int directory) {
  int file = openat(directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (file >= 0) return file;
  std::string name = random_name("stdout-");
  file = openat(directory, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (file >= 0) unlinkat(directory, name.c_str(), 0);
  return file;
}

// Gives the captured standard output the name name in directory, now that
// the program is gone.
bool name_output_file(int file, int directory, const char* name) {
  std::string self = "/proc/self/fd/" + std::to_string(file);
  if (linkat(AT_FDCWD, self.c_str(), directory, name, AT_SYMLINK_FOLLOW) == 0) return true;
  descriptor copy(
      openat(directory, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (copy.get() < 0) return false;
  char block[65536];
  for (off_t at = 0;;) {
    ssize_t got = pread(file, block, sizeof block, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    at += got;
    if (!write_all(copy.get(), std::string_view(block, static_cast<std::size_t>(got))))
      return false;
  }
}

// Writes bytes as the file name in directory, for --keep.
void write_kept_file(int directory, const char* name, const std::string& bytes) {
  descriptor out(
      openat(directory, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.get() >= 0) write_all(out.get(), bytes);
}

// Where the program runs: its directory, or its sandbox's box.
struct program_place {
  sandbox* box = nullptr;  // none: the program runs as process.h alone runs it
  int directory = -1;
  std::filesystem::path path;
};

// Makes the program's directory for test, the problem input placed in it.
expected<program_place> place_program(const test_case& test, const test_files& files,
                                      const test_settings& settings,
                                      test_directories& directories) {
  program_place place;
  if (settings.sandbox) {
    expected<sandbox*> box = directories.worker_sandbox(*settings.sandbox);
    if (!box) return failure{box.error().kind, {}, "no sandbox: " + describe(box.error())};
    place.box = *box;
  }
  if (expected<void> made = directories.prepare_program_directory(test.number); !made)
    return made.error();
  // In a sandbox the program's directory is its box.
  place.directory =
      place.box != nullptr ? place.box->box_descriptor() : directories.program_descriptor();
  place.path = place.box != nullptr ? place.box->box_path() : directories.program_path();
  if (expected<void> placed = place_problem_input(*files.problem_input, place.directory); !placed)
    return placed.error();
  return place;
}

// What the run tells of the program, into report; with a kept scratch
// space its standard output and standard error beside its directory too.
void record_run(const process_result& run, const test_settings& settings,
                test_directories& directories, test_report& report) {
  report.program_ran = run.ending != process_ending::failed_to_start;
  report.cpu_seconds = run.cpu_seconds;
  report.wall_seconds = run.wall_seconds;
  report.memory_bytes = run.peak_memory_bytes;
  report.sandboxed = run.sandboxed;
  report.memory_counted_by = run.memory_counted_by;
  report.standard_error = run.standard_error;
  if (run.output_cut) report.standard_error_end = run.standard_error_tail;
  if (directories.kept()) {
    if (!settings.stdio)
      write_kept_file(directories.worker_descriptor(), "stdout", run.standard_output);
    write_kept_file(directories.worker_descriptor(), "stderr", run.standard_error);
  }
}

// Takes the program's answer into inputs, now that it is gone: its standard
// output with stdio, else korlane.out when it wrote one.
expected<void> take_answer(const program_place& place, int output, const test_settings& settings,
                           test_directories& directories, checker_inputs& inputs) {
  if (settings.stdio) {
    if (!name_output_file(output, directories.worker_descriptor(), "stdout"))
      return failure{failure_kind::unwritable, {},
                     std::string("cannot keep the program's standard output: ") +
                         std::strerror(errno)};
    inputs.answer = directories.worker_path() / "stdout";
  } else if (std::optional<std::string> answer = find_answer(place.directory)) {
    inputs.answer = path_of(place.directory, place.path) / *answer;
  }
  return {};
}

// Runs the program of settings for test in its directory; the report of how
// it ran, and its answer's path in files unless it failed.
std::optional<test_report> run_program(const test_case& test, const test_files& files,
                                       const test_settings& settings,
                                       test_directories& directories, checker_inputs& inputs,
                                       test_report& report) {
  expected<program_place> placed = place_program(test, files, settings, directories);
  if (!placed) {
    report.message = describe(placed.error());
    return report;
  }
  const program_place& place = *placed;
  process_streams streams;
  descriptor input(settings.stdio ? openat(place.directory, "korlane.in", O_RDONLY | O_CLOEXEC)
                                  : -1);
  descriptor output(settings.stdio ? open_output_file(directories.worker_descriptor()) : -1);
  if (settings.stdio && (input.get() < 0 || output.get() < 0)) {
    report.message =
        std::string("cannot make the program's standard streams: ") + std::strerror(errno);
    return report;
  }
  streams.input = input.get();
  streams.output = output.get();
  streams.box = place.box;

  process_result run = run_process(
      settings.program, place.box != nullptr ? place.path : path_of(place.directory, place.path),
      settings.limits, streams);
  directories.program_gone();
  record_run(run, settings, directories, report);
  if (std::optional<test_report> failed = program_failure(run, settings)) {
    report.result = failed->result;
    report.message = failed->message;
    return report;
  }
  if (expected<void> taken = take_answer(place, output.get(), settings, directories, inputs);
      !taken) {
    report.message = describe(taken.error());
    return report;
  }
  return std::nullopt;
}

}  // namespace

test_report judge_test(const test_case& test, const test_files& files,
                       const test_settings& settings, test_directories& directories) {
  test_report report;
  report.number = test.number;
  report.name = test.name;
  if (files.fault) {
    report.result = verdict::judge_error;
    report.message = describe(*files.fault);
    return report;
  }

  checker_inputs inputs{*files.problem_input, *files.reference, {}, settings.ends};
  expected<std::string> given_answer;
  if (settings.answers) {
    given_answer = read_test_file(*settings.answers / (test.name + ".out"));
    if (given_answer) inputs.answer = std::string_view(*given_answer);
  } else if (std::optional<test_report> failed =
                 run_program(test, files, settings, directories, inputs, report)) {
    directories.finish_test();
    return *failed;
  }

  expected<checker_workspace*> workspace = directories.checker_directory(test.number);
  if (!workspace) {
    report.message = describe(workspace.error());
  } else {
    checker_outcome judged = run_checker(settings.checker, test.number, inputs, **workspace);
    report.result = judged.result;
    report.message = judged.message;
    report.checker_output = judged.checker_output;
    report.checker_cause = judged.cause;
    if (!given_answer && judged.result == verdict::presentation_error) {
      report.message = "no answer: " + describe(given_answer.error());
    }
  }
  directories.finish_test();
  return report;
}

}  // namespace judge
