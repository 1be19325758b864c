/*
 * Runs a program, or takes answers already written, on each test of a test set, has a checker
 * judge the result and turns the verdicts into output and an exit status. run_command reads the
 * options, opens the report files, installs the signal handlers and then calls judge_test_set.
 * There worker threads draw test indices from a shared counter, judge_test handles one test in its
 * own scratch directory, and ordered_rows passes the rows to the table in test order. The exit
 * status is 0 if every test was accepted, 1 if not, 2 if the run or a report failed, and 130 if it
 * was stopped.
 */
#include "run.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <system_error>
#include <sstream>
#include <thread>
#include <memory>

#include "checker_run.h"
#include "program_paths.h"
#include "lint.h"
#include "process.h"
#include "report.h"
#include "run_options.h"
#include "test_set.h"

namespace judge {
namespace {

// The answer the program wrote: "korlane.out" in any letter case, the exact
// lower-case name first, else the first such entry in byte order.
std::optional<std::filesystem::path> find_answer(const std::filesystem::path& directory) {
  // Errors are dropped on purpose of the result: a directory that can't be opened gives an empty
  // iteration and so no answer, which the checker then gets to judge.
  std::error_code failure;
  if (std::filesystem::is_regular_file(directory / "korlane.out", failure)) {
    return directory / "korlane.out";
  }
  std::optional<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(directory, failure)) {
    std::string name = entry.path().filename().string();
    std::string lower = name;
    // tolower is undefined for negative values other than EOF, hence the unsigned char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower != "korlane.out" || !entry.is_regular_file(failure)) continue;
    // Directory order is unspecified, so the smallest name wins: "KORLANE.OUT" comes before
    // "Korlane.out", as "O" sorts before "o".
    if (!found || name < found->filename().string()) found = entry.path();
  }
  return found;
}

// Judges how the program ended; nothing when it finished cleanly.
std::optional<test_report> program_failure(const process_result& run,
                                           const run_options& options) {
  test_report report;
  // Limits and a failed start return at once with their own verdict. A signal or a non-zero exit
  // status only sets the message and goes on to the memory test after the switch.
  switch (run.ending) {
    case process_ending::failed_to_start:
      report.result = verdict::runtime_error;
      report.message = "cannot start " + options.program[0] + ": " + run.start_error;
      return report;
    case process_ending::wall_limit:
      report.result = verdict::time_limit;
      report.message = "wall-clock limit of " + seconds_text(options.wall_limit) + " exceeded";
      return report;
    case process_ending::cpu_limit:
      report.result = verdict::time_limit;
      report.message = "CPU-time limit of " + seconds_text(options.time_limit) + " exceeded";
      return report;
    case process_ending::signalled:
      // The system sends SIGXFSZ when a process writes past its file size limit, so this is told
      // apart from other signals before memory is considered.
      if (run.signal == SIGXFSZ) {
        report.result = verdict::runtime_error;
        report.message = "wrote a file beyond the output limit of " + size_text(options.output_limit);
        return report;
      }
      // sigabbrev_np returns null for a number it does not know, which shows as "?".
      report.message = "killed by signal " + std::to_string(run.signal) + " (" +
                       std::string(sigabbrev_np(run.signal) ? sigabbrev_np(run.signal) : "?") +
                       ")";
      break;
    case process_ending::exited:
      if (run.exit_status == 0) return std::nullopt;
      report.message = "exit status " + std::to_string(run.exit_status);
      break;
  }
  // A guess from the peak, made only for a program that already failed: under a limit of 256 MB,
  // exit status 1 with a peak of 130 MB counts as out of memory, with a peak of 20 MB as a runtime
  // error. A limit of 0 turns the test off.
  bool memory_exhausted =
      options.memory_limit > 0 && run.peak_memory_bytes >= options.memory_limit / 2;
  report.result = memory_exhausted ? verdict::memory_limit : verdict::runtime_error;
  if (memory_exhausted) {
    report.message =
        "out of memory under the limit of " + size_text(options.memory_limit) + "; " + report.message;
  }
  return report;
}

// Prepares the directories, gets an answer and has it checked. The early returns that set only a
// message keep the default verdict judge_error, which marks failures of the judge's own set-up; a
// program that fails gets its verdict from program_failure and does not reach the checker.
test_report judge_test(const test_case& test, const run_options& options,
                       const std::filesystem::path& scratch) {
  test_report report;
  report.number = test.number;
  std::string number = std::to_string(test.number);
  if (!test.fault.empty()) {
    report.result = verdict::judge_error;
    report.message = test.fault;
    return report;
  }
  // The test number keeps workers out of each other's directories, and the checker gets one apart
  // from the program's, so its files don't mix with those searched for the answer.
  std::filesystem::path run_directory = scratch / number / "run";
  std::filesystem::path check_directory = scratch / number / "check";
  std::error_code failure;
  std::filesystem::create_directories(run_directory, failure);
  std::filesystem::create_directories(check_directory, failure);
  if (failure) {
    report.message = "cannot make a scratch directory: " + failure.message();
    return report;
  }

  checker_files files{test.problem_input, std::nullopt, test.reference};
  std::string answer_fault;
  // With ready answers no program runs: test 7 takes "7.out" from that directory. If the file has
  // a fault, files.answer stays empty and the checker still decides the verdict.
  if (options.answers) {
    std::filesystem::path answer = *options.answers / (number + ".out");
    answer_fault = test_file_fault(answer);
    if (answer_fault.empty()) files.answer = answer;
  } else {
    std::filesystem::path input = run_directory / "korlane.in";
    // The program gets a copy, so what it does to its input leaves the test set as it is; the
    // checker reads the original.
    std::filesystem::copy_file(test.problem_input, input, failure);
    // A second name for the same copy, for programs that open the upper-case one. A change made
    // through either name shows in both.
    if (!failure) std::filesystem::create_hard_link(input, run_directory / "KORLANE.IN", failure);
    if (failure) {
      report.message = "cannot place the problem input: " + failure.message();
      return report;
    }
    process_limits limits;
    limits.wall_seconds = options.wall_limit;
    limits.cpu_seconds = options.time_limit;
    limits.memory_bytes = options.memory_limit;
    limits.file_bytes = options.output_limit;
    process_result run = run_process(options.program, run_directory, limits);
    // Measurements are stored before the ending is judged, so that a test over its limit or ended
    // by a signal still shows its time and memory.
    report.program_ran = run.ending != process_ending::failed_to_start;
    report.cpu_seconds = run.cpu_seconds;
    report.wall_seconds = run.wall_seconds;
    report.memory_bytes = run.peak_memory_bytes;
    report.standard_error = run.standard_error;
    if (std::optional<test_report> failed = program_failure(run, options)) {
      // Only these two are taken over, because the other fields of failed hold defaults and would
      // wipe out the number and the measurements.
      report.result = failed->result;
      report.message = failed->message;
      return report;
    }
    files.answer = find_answer(run_directory);
  }

  checker_outcome judged = run_checker(options.checker, test.number, files, check_directory);
  report.result = judged.result;
  report.message = judged.message;
  // The checker only knows that it got no usable answer; the fault found earlier says why. Other
  // verdicts keep the checker's message.
  if (!answer_fault.empty() && judged.result == verdict::presentation_error)
    report.message = "no answer: " + answer_fault;
  report.checker_output = judged.checker_output;
  return report;
}

// The table on standard output as rows come in, and on a terminal a line
// "judging: done/total" below it while tests run.
class table_output {
 public:
  // Off when standard output is a file or pipe, which keeps the control sequences out of it.
  table_output() : progress_shown_(isatty(STDOUT_FILENO) == 1) {}

  // The progress line has no line feed, so it is erased, the row takes its place and it is drawn
  // again below.
  void row(const test_report& report) {
    std::lock_guard<std::mutex> hold(lock_);
    clear_progress();
    // Put off until the first row, so a run that fails before any test prints no empty table.
    if (!header_written_) std::cout << table_header();
    header_written_ = true;
    std::cout << table_row(report);
    show_progress();
  }

  void progress(std::size_t done, std::size_t total) {
    std::lock_guard<std::mutex> hold(lock_);
    done_ = done;
    total_ = total;
    clear_progress();
    show_progress();
  }

  // Call it before anything else goes to standard output, or that text would follow on the
  // progress line.
  void finish() {
    std::lock_guard<std::mutex> hold(lock_);
    clear_progress();
    progress_shown_ = false;
  }

 private:
  // Both helpers expect the caller to hold lock_. The sequence goes back to the first column and
  // erases to the end of the line.
  void clear_progress() {
    if (progress_shown_) std::cout << "\r\033[K";
  }
  void show_progress() {
    if (progress_shown_) std::cout << "judging: " << done_ << "/" << total_;
    // Flushed even without a progress line, so a reader of a pipe gets each row as it comes.
    std::cout << std::flush;
  }

  std::mutex lock_;
  std::size_t total_ = 0;
  std::size_t done_ = 0;
  bool progress_shown_;
  bool header_written_ = false;
};

// The lint of the test set, as warnings: the run goes on, since a test set
// may hold faults on purpose. A test set that cannot be listed is left to
// the run to report.
void warn_of_layout_faults(const std::filesystem::path& test_set) {
  constexpr std::size_t shown = 20;
  test_set_lint lint = lint_test_set(test_set);
  std::vector<std::string> lines = describe(lint);
  // With 25 lines, the first 20 are printed and then one that gives the total of faults.
  for (std::size_t i = 0; i < lines.size() && i < shown; ++i) {
    std::cerr << "judge run: warning: " << lines[i] << '\n';
  }
  if (lines.size() > shown) {
    std::cerr << "judge run: warning: more layout faults, " << lint.fault_count
              << " in all; see judge lint\n";
  }
}

int usage_error(const std::string& message) {
  std::cerr << "judge run: " << message << " (see judge run --help)\n";
  return 2;
}

}  // namespace

// The checks come before the scratch directory is made, so their early returns have nothing to
// remove. on_row is called by one worker at a time; on_progress may be called by several at once
// and has to do its own locking.
test_set_run judge_test_set(const run_options& options,
                            const std::function<void(const test_report&)>& on_row,
                            const std::function<void(std::size_t, std::size_t)>& on_progress) {
  test_set_run result;
  test_set_listing listing = list_test_set(options.test_set);
  if (!listing.error.empty()) {
    result.error = "test set " + listing.error;
    return result;
  }
  const std::vector<test_case>& tests = listing.tests;
  if (tests.empty()) {
    result.error = "test set " + options.test_set.string() + " holds no tests (<n>.in with <n>.ans)";
    return result;
  }
  std::string error;
  if (find_program(options.checker.string(), error).empty()) {
    result.error = "checker " + options.checker.string() + ": " + error +
                   " (give its path with --checker)";
    return result;
  }
  if (options.answers && !std::filesystem::is_directory(*options.answers)) {
    result.error = "answer directory " + options.answers->string() + ": no such directory";
    return result;
  }

  std::string scratch_pattern =
      (std::filesystem::temp_directory_path() / "judge-XXXXXX").string();
  // mkdtemp replaces the Xs in the buffer it is given, so scratch_pattern holds the real name only
  // after this call.
  if (mkdtemp(scratch_pattern.data()) == nullptr) {
    result.error = "cannot make a scratch directory in " +
                   std::filesystem::temp_directory_path().string() + ": " + std::strerror(errno);
    return result;
  }
  std::filesystem::path scratch = scratch_pattern;

  ordered_rows rows(tests.size(), on_row);
  std::atomic<std::size_t> next{0}, done{0};
  auto work = [&] {
    // fetch_add gives each index to one worker. The stop request is tested first, so a worker that
    // sees it takes no further test. The counter may run past the end, by one step for each
    // worker, which does no harm.
    for (std::size_t i; !stop_requested() && (i = next.fetch_add(1)) < tests.size();) {
      rows.done(i, judge_test(tests[i], options, scratch));
      std::size_t now_done = done.fetch_add(1) + 1;
      if (on_progress) on_progress(now_done, tests.size());
    }
  };
  std::vector<std::thread> workers;
  // With 8 jobs and 3 tests, 3 workers run: two new threads and this one, which is why the loop
  // below starts at 1.
  std::size_t worker_count = std::min<std::size_t>(options.jobs, tests.size());
  for (std::size_t i = 1; i < worker_count; ++i) workers.emplace_back(work);
  work();
  // The workers use locals of this function by reference and write to rows, so they must have
  // ended before take and before the return.
  for (std::thread& worker : workers) worker.join();
  result.reports = rows.take();
  // Also true if the request came after the last test was finished; the run then still counts as
  // stopped.
  result.stopped = stop_requested();
  // keep holds only for a run that went to its end; a stopped one removes its directories.
  if (options.keep && !result.stopped) {
    result.kept_scratch = scratch;
  } else {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
  }
  return result;
}

int run_command(const std::vector<std::string>& arguments) {
  run_command_line command_line = parse_run_options(arguments);
  if (command_line.help) {
    std::cout << run_help();
    return 0;
  }
  if (!command_line.error.empty()) return usage_error(command_line.error);
  const run_options& options = command_line.options;

  // Report files are opened now, so that one that cannot be written is
  // known before any test runs.
  struct report {
    // Held by pointer because a report_file can't be copied, while the vector has to move its
    // elements as it grows.
    std::unique_ptr<report_file> file;
    void (*write)(std::ostream&, const std::string&, const std::vector<test_report>&);
  };
  std::vector<report> reports;
  if (options.json) reports.push_back({std::make_unique<report_file>(*options.json), write_json});
  if (options.junit)
    reports.push_back({std::make_unique<report_file>(*options.junit), write_junit});
  auto abandon_reports = [&] {
    for (report& each : reports) each.file->abandon();
  };
  // One unusable report ends the run, and the files already made for the others are removed again.
  for (report& each : reports) {
    if (!each.file->error().empty()) {
      std::cerr << "judge run: report " << each.file->error() << '\n';
      abandon_reports();
      return 2;
    }
  }

  warn_of_layout_faults(options.test_set);
  std::string error;
  // Only a warning: the tests still run, and each failed start becomes a runtime error in its row.
  // With ready answers no program is needed.
  if (!options.answers && find_program(options.program[0], error).empty()) {
    std::cerr << "judge run: cannot start " << options.program[0] << ": " << error
              << "; every test is RTE\n";
  }

  // A first Ctrl-C ends the programs under test and the run, which still
  // removes its scratch directories; a second one ends judge at once.
  struct sigaction stop_action {};
  stop_action.sa_handler = [](int) { request_stop(); };
  // Resets the handler to the default when the signal arrives. This works for each signal by
  // itself: SIGTERM after a first SIGINT still asks for a stop.
  stop_action.sa_flags = SA_RESETHAND;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &stop_action, nullptr);

  table_output table;
  test_set_run run = judge_test_set(
      options, [&table](const test_report& row) { table.row(row); },
      [&table](std::size_t done, std::size_t total) { table.progress(done, total); });
  table.finish();
  if (!run.error.empty()) {
    std::cerr << "judge run: " << run.error << '\n';
    abandon_reports();
    return 2;
  }
  if (run.stopped) {
    std::cerr << "judge run: stopped\n";
    abandon_reports();
    // The shell's convention of 128 plus the signal number, here that of SIGINT (2), used for all
    // three signals.
    return 130;
  }

  std::cout << summary_line(run.reports) << '\n' << std::flush;
  bool reports_written = true;
  for (report& each : reports) {
    // The text is made in memory first, so the file is not emptied until its new content is
    // complete. A report that fails does not keep the next from being written.
    std::ostringstream text;
    each.write(text, options.test_set.string(), run.reports);
    each.file->write(text.str());
    if (!each.file->error().empty()) {
      std::cerr << "judge run: report " << each.file->error() << '\n';
      reports_written = false;
    }
  }
  if (!run.kept_scratch.empty()) {
    std::cerr << "judge run: scratch directories kept in " << run.kept_scratch.string() << '\n';
  }
  // A report that could not be written outranks the verdicts: the status is 2 even if every test
  // was accepted.
  if (!reports_written) return 2;
  bool all_accepted = std::all_of(run.reports.begin(), run.reports.end(),
                                  [](const test_report& report) { return report.result == verdict::accepted; });
  return all_accepted ? 0 : 1;
}

}  // namespace judge
