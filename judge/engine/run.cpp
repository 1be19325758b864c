#include "run.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "harness_limits.h"
#include "judge_test.h"
#include "lint.h"
#include "process.h"
#include "sandbox.h"
#include "scratch.h"
#include "test_set.h"

namespace judge {
namespace {

// The table on standard output as rows come in, and on a terminal a line
// "judging: done/total" below it while tests run.
class table_output {
 public:
  explicit table_output(std::size_t name_width)
      : name_width_(name_width), progress_shown_(isatty(STDOUT_FILENO) == 1) {}

  void row(const test_report& report) {
    std::lock_guard<std::mutex> hold(lock_);
    clear_progress();
    if (!header_written_) std::cout << table_header(name_width_);
    header_written_ = true;
    std::cout << table_row(report, name_width_);
    show_progress();
  }

  void progress(std::size_t done, std::size_t total) {
    std::lock_guard<std::mutex> hold(lock_);
    done_ = done;
    total_ = total;
    clear_progress();
    show_progress();
  }

  void finish() {
    std::lock_guard<std::mutex> hold(lock_);
    clear_progress();
    progress_shown_ = false;
  }

 private:
  void clear_progress() {
    if (progress_shown_) std::cout << "\r\033[K";
  }
  void show_progress() {
    if (progress_shown_ && total_ > 0) std::cout << "judging: " << done_ << "/" << total_;
    std::cout << std::flush;
  }

  std::mutex lock_;
  std::size_t name_width_;
  std::size_t total_ = 0;
  std::size_t done_ = 0;
  bool progress_shown_;
  bool header_written_ = false;
};

// The lint of the test set, as warnings: the run goes on, since a test set
// may hold faults on purpose.
std::vector<std::string> layout_warnings(const test_set_lint& lint) {
  constexpr std::size_t shown = 20;
  std::vector<std::string> lines = describe(lint);
  std::vector<std::string> warnings;
  for (std::size_t i = 0; i < lines.size() && i < shown; ++i) {
    warnings.push_back("judge run: warning: " + lines[i]);
  }
  if (lines.size() > shown) {
    warnings.push_back("judge run: warning: more layout faults, " +
                       std::to_string(lint.fault_count) + " in all; see judge lint");
  }
  return warnings;
}

// A test the run's stop left without a verdict.
void mark_not_judged(test_report& report) {
  report.judged = false;
  report.message = "not judged: the run was stopped";
}

// The report files of a run (--json, --junit), each opened when it is made
// and written once at the end, or abandoned when the run makes nothing.
class run_reports {
 public:
  explicit run_reports(const run_options& options) {
    if (options.json) reports_.push_back({std::make_unique<report_file>(*options.json), write_json});
    if (options.junit)
      reports_.push_back({std::make_unique<report_file>(*options.junit), write_junit});
    for (report& each : reports_) {
      if (error_.empty()) error_ = each.file->error();
    }
    if (!error_.empty()) abandon();
  }

  // The first file that cannot be written, named; empty when all can.
  const std::string& error() const { return error_; }

  // Removes the files this run made and never wrote.
  void abandon() {
    for (report& each : reports_) each.file->abandon();
  }

  // Writes every report; whether all were written (each failure is named).
  bool write(const std::string& test_set, const std::vector<test_report>& tests) {
    bool written = true;
    for (report& each : reports_) {
      std::ostringstream text;
      each.write(text, test_set, tests);
      if (expected<void> wrote = each.file->write(text.str()); !wrote) {
        std::cerr << "judge run: report " << describe(wrote.error()) << '\n';
        written = false;
      }
    }
    return written;
  }

 private:
  struct report {
    std::unique_ptr<report_file> file;
    void (*write)(std::ostream&, const std::string&, const std::vector<test_report>&);
  };
  std::vector<report> reports_;
  std::string error_;
};

int usage_error(const std::string& message) {
  std::cerr << "judge run: " << message << " (see judge run --help)\n";
  return 2;
}

// What a worker's sandbox shows of the run: the program and the files its
// arguments name read-only; what it must never show covered.
sandbox_config program_sandbox(const run_options& options, const scratch_space& scratch) {
  sandbox_config config;
  found_program program = find_program(options.program[0], sandbox_path);
  if (!program.path.empty()) config.visible.push_back(program.path.lexically_normal());
  for (std::size_t i = 1; i < options.program.size(); ++i) {
    std::error_code failure;
    if (options.program[i].starts_with("/") && std::filesystem::exists(options.program[i], failure))
      config.visible.push_back(std::filesystem::path(options.program[i]).lexically_normal());
  }
  std::error_code failure;
  config.hidden.push_back(std::filesystem::absolute(options.test_set, failure));
  config.hidden.push_back(std::filesystem::absolute(options.checker, failure).parent_path());
  config.hidden.push_back(scratch.path());
  if (const char* home = std::getenv("HOME")) config.hidden.emplace_back(home);
  config.process_limit = options.process_limit;
  if (options.memory_limit > 0) config.memory_bytes = options.memory_limit;
  return config;
}

}  // namespace

std::string choose_sandbox(const run_options& options, const scratch_space& scratch,
                           test_settings& settings, std::vector<std::string>& warnings) {
  if (options.program.empty() || options.sandbox == sandbox_mode::off) return "";
  // One sandbox made now tells whether the workers' can be had.
  sandbox_config config = program_sandbox(options, scratch);
  sandbox probe(config);
  if (!probe.error().empty() && options.sandbox == sandbox_mode::on) {
    return "no sandbox can be had (--sandbox on): " + probe.error();
  }
  if (!probe.error().empty()) {
    warnings.push_back("judge run: warning: programs run without a sandbox: " + probe.error());
    return "";
  }
  settings.sandbox = config;
  if (probe.group() == nullptr) {
    warnings.push_back(
        "judge run: warning: the sandbox has no cgroup (" + probe.why_no_group() +
        "): memory is limited per process (address space) and CPU time is what was reaped");
  }
  return "";
}

test_set_run judge_test_set(const run_options& options,
                            const std::function<void(const test_report&)>& on_row,
                            const std::function<void(std::size_t, std::size_t)>& on_progress) {
  test_set_run result;
  // Each test's files are looked at when the test reads them, once.
  expected<test_set_listing> listing = list_test_set(options.test_set, file_faults::left_to_reader);
  if (!listing) {
    result.error = "test set " + describe(listing.error());
    return result;
  }
  const std::vector<test_case>& tests = listing->tests;
  if (tests.empty()) {
    result.error = "test set " + options.test_set.string() + " holds no tests (<name>.in with <name>.ans)";
    return result;
  }
  found_program checker = find_program(options.checker.string());
  if (checker.path.empty()) {
    result.error = "checker " + options.checker.string() + ": " + checker.error +
                   " (give its path with --checker)";
    return result;
  }
  if (options.answers && !std::filesystem::is_directory(*options.answers)) {
    result.error = "answer directory " + options.answers->string() + ": no such directory";
    return result;
  }

  scratch_space scratch;
  if (!scratch.error().empty()) {
    result.error = scratch.error();
    return result;
  }
  if (options.keep) scratch.keep();

  test_settings settings;
  settings.program = options.program;
  settings.answers = options.answers;
  settings.checker = options.checker;
  settings.limits.wall = seconds_limit(options.wall_limit);
  settings.limits.cpu = seconds_limit(options.time_limit);
  if (options.memory_limit > 0) settings.limits.memory_bytes = options.memory_limit;
  settings.limits.file_bytes = options.output_limit;
  settings.stdio = options.stdio;
  settings.ends = options.keep_lf ? line_ends::as_written : default_line_ends;
  result.error = choose_sandbox(options, scratch, settings, result.warnings);
  if (!result.error.empty()) return result;
  std::string jobs_note;
  unsigned jobs = fit_jobs(options.jobs, options.memory_limit, jobs_note);
  if (!jobs_note.empty()) result.warnings.push_back("judge run: " + jobs_note);

  ordered_rows rows(tests.size(), on_row);
  std::vector<std::vector<file_lint>> lints(tests.size());
  if (on_progress) on_progress(0, tests.size());
  std::atomic<std::size_t> next{0}, done{0};
  std::vector<char> judged(tests.size(), false);  // each written by its one worker
  auto work = [&] {
    test_directories directories(scratch, !options.program.empty());
    for (std::size_t i; !stop_requested() && (i = next.fetch_add(1)) < tests.size();) {
      test_files files = read_test_files(tests[i]);
      lints[i] = lint_test(tests[i], files);
      test_report report = judge_test(tests[i], files, settings, directories);
      // A verdict on faulty judges' data is theirs to answer for as much as
      // the program's: the row says so.
      if (report.result != verdict::accepted && report.result != verdict::judge_error &&
          !lints[i].empty())
        report.message += " (but the judges' files have layout faults: " +
                          describe(lints[i][0].faults[0]) + ")";
      // A program or a checker that judge itself ended on a stop has no
      // verdict of its own.
      if (stop_requested() && (report.result == verdict::runtime_error ||
                               report.result == verdict::time_limit ||
                               report.result == verdict::memory_limit ||
                               report.result == verdict::judge_error))
        mark_not_judged(report);
      std::size_t now_done = done.fetch_add(1) + 1;
      if (on_progress) on_progress(now_done, tests.size());
      judged[i] = true;
      rows.done(i, std::move(report));
    }
  };
  std::vector<std::thread> workers;
  std::size_t worker_count = std::min<std::size_t>(jobs, tests.size());
  for (std::size_t i = 1; i < worker_count; ++i) workers.emplace_back(work);
  work();
  for (std::thread& worker : workers) worker.join();
  result.reports = rows.take();
  // The tests a stop kept from running.
  for (std::size_t i = 0; i < tests.size(); ++i) {
    if (judged[i]) continue;
    result.reports[i].number = tests[i].number;
    result.reports[i].name = tests[i].name;
    mark_not_judged(result.reports[i]);
  }
  for (std::vector<file_lint>& test_lint : lints) add_test_lint(result.lint, std::move(test_lint));
  result.stopped = stop_requested();
  if (options.keep && !result.stopped) {
    result.kept_scratch = scratch.path();
  } else {
    scratch.keep(false);  // a stopped run leaves nothing behind
    scratch.remove();
  }
  result.scratch_left = scratch.leftovers();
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
  run_reports reports(options);
  if (!reports.error().empty()) {
    std::cerr << "judge run: report " << reports.error() << '\n';
    return 2;
  }

  found_program program =
      options.answers ? found_program{} : find_program(options.program[0]);
  // A program that cannot be found is the command line's fault, not each
  // test's: nothing runs.
  if (!options.answers && program.path.empty()) {
    std::cerr << "judge run: cannot start " << options.program[0] << ": " << program.error << '\n';
    reports.abandon();
    return 2;
  }

  // Listed here too for the table's width and the warnings, which the
  // judging itself leaves to its callers; a listing that fails fails the
  // judging, which says why.
  expected<test_set_listing> listing = list_test_set(options.test_set, file_faults::left_to_reader);
  std::vector<std::string> names;
  if (listing) {
    print_warnings(*listing, "run");
    for (const test_case& test : listing->tests) names.push_back(test.name);
  }
  table_output table(table_width(names));
  test_set_run run = judge_test_set(
      options, [&table](const test_report& row) { table.row(row); },
      [&table](std::size_t done, std::size_t total) { table.progress(done, total); });
  table.finish();
  for (const std::string& warning : run.warnings) std::cerr << warning << '\n';
  for (const std::string& warning : layout_warnings(run.lint)) std::cerr << warning << '\n';
  for (const std::filesystem::path& path : run.scratch_left) {
    std::cerr << "judge run: cannot remove the scratch directory " << path.string() << '\n';
  }
  if (!run.error.empty()) {
    std::cerr << "judge run: " << run.error << '\n';
    reports.abandon();
    return 2;
  }

  std::cout << summary_line(run.reports);
  if (!run.scratch_left.empty()) {
    std::cout << "; " << run.scratch_left.size() << " scratch paths could not be removed";
  }
  std::cout << '\n' << std::flush;
  bool reports_written = reports.write(options.test_set.string(), run.reports);
  // A stopped run still reports what it judged, its other tests marked so.
  if (run.stopped) {
    std::cerr << "judge run: stopped\n";
    return 130;
  }
  if (!run.kept_scratch.empty()) {
    std::cerr << "judge run: scratch directories kept in " << run.kept_scratch.string() << '\n';
  }
  if (!reports_written) return 2;
  bool all_accepted = std::all_of(run.reports.begin(), run.reports.end(),
                                  [](const test_report& report) { return report.result == verdict::accepted; });
  return all_accepted ? 0 : 1;
}

}  // namespace judge
