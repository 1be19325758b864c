#include "run.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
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

// A test the run's stop left without a verdict.
void mark_not_judged(test_report& report) {
  report.judged = false;
  report.message = "not judged: the run was stopped";
}

// What a worker's sandbox shows of the run: the program and the files its
// arguments name read-only; what it must never show covered.
sandbox_config program_sandbox(const run_settings& options, const scratch_space& scratch) {
  sandbox_config config;
  if (expected<std::filesystem::path> program = find_program(options.program[0], sandbox_path))
    config.visible.push_back(program->lexically_normal());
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

// The tests of options.test_set, once the checker and the answer directory
// are known to be there; why the run cannot be made otherwise.
expected<std::vector<test_case>> list_tests(const run_settings& options) {
  // Each test's files are looked at when the test reads them, once.
  expected<test_set_listing> listing = list_test_set(options.test_set, file_faults::left_to_reader);
  if (!listing)
    return failure{listing.error().kind, {}, "test set " + describe(listing.error())};
  if (listing->tests.empty())
    return failure{failure_kind::malformed, {},
                   "test set " + options.test_set.string() +
                       " holds no tests (<name>.in with <name>.ans)"};
  if (expected<std::filesystem::path> checker = find_program(options.checker.string()); !checker)
    return failure{checker.error().kind, {},
                   "checker " + options.checker.string() + ": " + checker.error().message +
                       " (give its path with --checker)"};
  std::error_code code;
  if (options.answers && !std::filesystem::is_directory(*options.answers, code))
    return failure{failure_kind::missing, {},
                   "answer directory " + options.answers->string() + ": no such directory"};
  return std::move(listing->tests);
}

// What every test of the run shares, but the sandbox, which choose_sandbox
// adds.
test_settings shared_settings(const run_settings& options) {
  test_settings settings;
  settings.program = options.program;
  settings.answers = options.answers;
  settings.checker = options.checker;
  settings.limits.wall = seconds_limit(options.wall_limit);
  settings.limits.cpu = seconds_limit(options.time_limit);
  if (options.memory_limit > 0) settings.limits.memory_bytes = options.memory_limit;
  settings.limits.file_bytes = options.output_limit;
  settings.stdio = options.stdio;
  settings.ends = options.ends;
  return settings;
}

// Judges one test from the bytes of its files, whose layout faults go to
// lint; its report says what a stop or those faults mean for its verdict.
test_report judge_listed_test(const test_case& test, const test_settings& settings,
                              test_directories& directories, std::vector<file_lint>& lint) {
  test_files files = read_test_files(test);
  lint = lint_test(test, files);
  test_report report = judge_test(test, files, settings, directories);
  // A verdict on faulty judges' data is theirs to answer for as much as
  // the program's: the row says so.
  if (report.result != verdict::accepted && report.result != verdict::judge_error &&
      !lint.empty())
    report.message +=
        " (but the judges' files have layout faults: " + describe(lint[0].faults[0]) + ")";
  // A program or a checker that judge itself ended on a stop has no
  // verdict of its own.
  if (stop_requested() &&
      (report.result == verdict::runtime_error || report.result == verdict::time_limit ||
       report.result == verdict::memory_limit || report.result == verdict::judge_error))
    mark_not_judged(report);
  return report;
}

// The tests judged by jobs workers at once, each taking the next test not
// yet taken until none is left or a stop is asked for; the reports of the
// tests a stop kept from running are marked so, and their files' faults go
// to lint in test order.
std::vector<test_report> judge_tests(
    const std::vector<test_case>& tests, const test_settings& settings, unsigned jobs,
    scratch_space& scratch, test_set_lint& lint,
    const std::function<void(const test_report&)>& on_row,
    const std::function<void(std::size_t, std::size_t)>& on_progress) {
  ordered_rows rows(tests.size(), on_row);
  std::vector<std::vector<file_lint>> lints(tests.size());
  if (on_progress) on_progress(0, tests.size());
  std::atomic<std::size_t> next{0}, done{0};
  std::vector<char> judged(tests.size(), false);  // each written by its one worker
  auto work = [&] {
    test_directories directories(scratch, !settings.program.empty());
    for (std::size_t i; !stop_requested() && (i = next.fetch_add(1)) < tests.size();) {
      test_report report = judge_listed_test(tests[i], settings, directories, lints[i]);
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
  std::vector<test_report> reports = rows.take();
  // The tests a stop kept from running.
  for (std::size_t i = 0; i < tests.size(); ++i) {
    if (judged[i]) continue;
    reports[i].number = tests[i].number;
    reports[i].name = tests[i].name;
    mark_not_judged(reports[i]);
  }
  for (std::vector<file_lint>& test_lint : lints) add_test_lint(lint, std::move(test_lint));
  return reports;
}

}  // namespace

expected<void> choose_sandbox(const run_settings& options, const scratch_space& scratch,
                              test_settings& settings, std::vector<std::string>& warnings) {
  if (options.program.empty() || options.sandbox == sandbox_mode::off) return {};
  // One sandbox made now tells whether the workers' can be had.
  sandbox_config config = program_sandbox(options, scratch);
  sandbox probe(config);
  if (expected<void> made = probe.made(); !made) {
    if (options.sandbox == sandbox_mode::on)
      return failure{made.error().kind, {},
                     "no sandbox can be had (--sandbox on): " + describe(made.error())};
    warnings.push_back("judge run: warning: programs run without a sandbox: " +
                       describe(made.error()));
    return {};
  }
  settings.sandbox = config;
  if (probe.group() == nullptr) {
    warnings.push_back(
        "judge run: warning: the sandbox has no cgroup (" + probe.why_no_group() +
        "): memory is limited per process (address space) and CPU time is what was reaped");
  }
  return {};
}

test_set_run judge_test_set(const run_settings& options,
                            const std::function<void(const test_report&)>& on_row,
                            const std::function<void(std::size_t, std::size_t)>& on_progress) {
  test_set_run result;
  expected<std::vector<test_case>> tests = list_tests(options);
  if (!tests) {
    result.failed = tests.error();
    return result;
  }

  scratch_space scratch;
  if (expected<void> made = scratch.made(); !made) {
    result.failed = made.error();
    return result;
  }
  if (options.keep) scratch.keep();

  test_settings settings = shared_settings(options);
  if (expected<void> chosen = choose_sandbox(options, scratch, settings, result.warnings);
      !chosen) {
    result.failed = chosen.error();
    return result;
  }
  std::string jobs_note;
  unsigned jobs = fit_jobs(options.jobs, options.memory_limit, jobs_note);
  if (!jobs_note.empty()) result.warnings.push_back("judge run: " + jobs_note);

  result.reports = judge_tests(*tests, settings, jobs, scratch, result.lint, on_row, on_progress);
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

}  // namespace judge
