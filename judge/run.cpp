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
#include <thread>

#include "checker_run.h"
#include "lint.h"
#include "process.h"
#include "report.h"
#include "test_set.h"

namespace judge {
namespace {

constexpr std::string_view usage_text =
    "usage: judge run TESTSET [options] -- PROGRAM [ARGUMENTS...]\n"
    "       judge run TESTSET [options] --answers DIR\n"
    "\n"
    "TESTSET holds <n>.in (problem input) and <n>.ans (reference answer) for\n"
    "each test n. The program runs in a scratch directory holding korlane.in and\n"
    "must write korlane.out there.\n"
    "\n"
    "options:\n"
    "  --answers DIR        judge DIR/<n>.out instead of running a program\n"
    "  -j, --jobs N         tests run at once (default: the number of cores)\n"
    "  --time-limit S       CPU-time limit in seconds (default 2)\n"
    "  --wall-limit S       wall-clock limit in seconds (default: twice the\n"
    "                       CPU-time limit plus 1)\n"
    "  --memory-limit MB    address-space limit in MiB (default: none)\n"
    "  --output-limit MB    largest file the program may write, in MiB (default 64)\n"
    "  --checker PATH       the checker (default: the one built beside judge)\n"
    "  --json FILE          write the results as JSON\n"
    "  --junit FILE         write the results as JUnit XML\n"
    "  --keep               keep the scratch directories and print where they are\n";

constexpr std::uint64_t mebibyte = 1024 * 1024;

struct run_options {
  std::filesystem::path test_set;
  std::vector<std::string> program;
  std::optional<std::filesystem::path> answers;
  unsigned jobs = 0;
  double time_limit = 2;
  double wall_limit = 0;
  std::uint64_t memory_limit = 0;
  std::uint64_t output_limit = 64 * mebibyte;
  std::filesystem::path checker;
  std::optional<std::filesystem::path> json;
  std::optional<std::filesystem::path> junit;
  bool keep = false;
};

struct usage_error {
  std::string message;
};

double positive_number(const std::string& option, const std::string& text) {
  char* end = nullptr;
  errno = 0;
  double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || errno != 0 || !(value > 0) || value > 1e6) {
    throw usage_error{option + " needs a positive number, not '" + text + "'"};
  }
  return value;
}

run_options parse_options(const std::vector<std::string>& arguments) {
  run_options options;
  bool have_test_set = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= arguments.size()) throw usage_error{argument + " needs a value"};
      return arguments[++i];
    };
    if (argument == "--") {
      options.program.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                             arguments.end());
      if (options.program.empty()) throw usage_error{"no program after --"};
      break;
    } else if (argument == "--answers") {
      options.answers = value();
    } else if (argument == "-j" || argument == "--jobs") {
      options.jobs = static_cast<unsigned>(positive_number(argument, value()));
    } else if (argument.starts_with("-j") && argument.size() > 2) {
      options.jobs = static_cast<unsigned>(positive_number("-j", argument.substr(2)));
    } else if (argument == "--time-limit") {
      options.time_limit = positive_number(argument, value());
    } else if (argument == "--wall-limit") {
      options.wall_limit = positive_number(argument, value());
    } else if (argument == "--memory-limit") {
      options.memory_limit =
          static_cast<std::uint64_t>(positive_number(argument, value()) * mebibyte);
    } else if (argument == "--output-limit") {
      options.output_limit =
          static_cast<std::uint64_t>(positive_number(argument, value()) * mebibyte);
    } else if (argument == "--checker") {
      options.checker = value();
    } else if (argument == "--json") {
      options.json = value();
    } else if (argument == "--junit") {
      options.junit = value();
    } else if (argument == "--keep") {
      options.keep = true;
    } else if (argument.starts_with("-") && argument != "-") {
      throw usage_error{"unknown option " + argument};
    } else if (!have_test_set) {
      options.test_set = argument;
      have_test_set = true;
    } else {
      throw usage_error{"unexpected argument '" + argument + "' (the program comes after --)"};
    }
  }
  if (!have_test_set) throw usage_error{"no test set given"};
  if (options.answers && !options.program.empty()) {
    throw usage_error{"give either --answers DIR or -- PROGRAM, not both"};
  }
  if (!options.answers && options.program.empty()) {
    throw usage_error{"no program given: judge run TESTSET -- PROGRAM, or --answers DIR"};
  }
  if (options.jobs == 0) options.jobs = std::max(1u, std::thread::hardware_concurrency());
  options.jobs = std::min(options.jobs, 256u);
  if (options.wall_limit == 0) options.wall_limit = 2 * options.time_limit + 1;
  if (options.checker.empty()) options.checker = default_checker_path();
  return options;
}

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", seconds);
  return text;
}

std::string first_line(const std::string& text) {
  std::string line = text.substr(0, text.find_first_of("\r\n"));
  return line.size() > 200 ? line.substr(0, 200) + "..." : line;
}

// The answer the program wrote: "korlane.out" in any letter case, the exact
// lower-case name first, else the first such entry in byte order.
std::optional<std::filesystem::path> find_answer(const std::filesystem::path& directory) {
  std::error_code failure;
  if (std::filesystem::is_regular_file(directory / "korlane.out", failure)) {
    return directory / "korlane.out";
  }
  std::optional<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(directory, failure)) {
    std::string name = entry.path().filename().string();
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower != "korlane.out" || !entry.is_regular_file(failure)) continue;
    if (!found || name < found->filename().string()) found = entry.path();
  }
  return found;
}

// Judges how the program ended; nothing when it finished cleanly.
std::optional<test_report> program_failure(const process_result& run,
                                           const run_options& options) {
  test_report report;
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
      if (run.signal == SIGXFSZ) {
        report.result = verdict::runtime_error;
        report.message = "wrote a file beyond the output limit of " +
                         std::to_string(options.output_limit / mebibyte) + " MB";
        return report;
      }
      report.message = "killed by signal " + std::to_string(run.signal) + " (" +
                       std::string(sigabbrev_np(run.signal) ? sigabbrev_np(run.signal) : "?") +
                       ")";
      break;
    case process_ending::exited:
      if (run.exit_status == 0) return std::nullopt;
      report.message = "exit status " + std::to_string(run.exit_status);
      break;
  }
  bool memory_exhausted =
      options.memory_limit > 0 && run.peak_memory_bytes >= options.memory_limit / 2;
  report.result = memory_exhausted ? verdict::memory_limit : verdict::runtime_error;
  if (memory_exhausted) {
    report.message = "out of memory under the limit of " +
                     std::to_string(options.memory_limit / mebibyte) + " MB; " + report.message;
  }
  std::string error_line = first_line(run.standard_error);
  if (!error_line.empty()) report.message += "; stderr: " + error_line;
  return report;
}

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
  if (options.answers) {
    std::filesystem::path answer = *options.answers / (number + ".out");
    if (std::filesystem::is_regular_file(answer, failure)) files.answer = answer;
  } else {
    std::filesystem::path input = run_directory / "korlane.in";
    std::filesystem::copy_file(test.problem_input, input, failure);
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
    report.program_ran = run.ending != process_ending::failed_to_start;
    report.cpu_seconds = run.cpu_seconds;
    report.wall_seconds = run.wall_seconds;
    report.memory_bytes = run.peak_memory_bytes;
    if (std::optional<test_report> failed = program_failure(run, options)) {
      report.result = failed->result;
      report.message = failed->message;
      return report;
    }
    files.answer = find_answer(run_directory);
  }

  checker_outcome judged = run_checker(options.checker, test.number, files, check_directory);
  report.result = judged.result;
  report.message = judged.message;
  report.checker_output = judged.checker_output;
  return report;
}

// Shows "judging: done/total" on one terminal line while tests run.
class progress_line {
 public:
  progress_line(std::size_t total) : total_(total), shown_(isatty(STDOUT_FILENO) == 1) { show(); }

  void one_done() {
    std::lock_guard<std::mutex> hold(lock_);
    ++done_;
    show();
  }

  void clear() {
    if (shown_) std::cout << "\r\033[K" << std::flush;
  }

 private:
  void show() {
    if (shown_) std::cout << "\rjudging: " << done_ << "/" << total_ << std::flush;
  }

  std::mutex lock_;
  std::size_t total_;
  std::size_t done_ = 0;
  bool shown_;
};

bool write_report_file(const std::filesystem::path& path, const std::string& what,
                       const auto& write) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) write(out);
  out.close();
  if (!out) {
    std::cerr << "judge: cannot write the " << what << " report " << path.string() << '\n';
    return false;
  }
  return true;
}

// The lint of the test set, as warnings: the run goes on, since a test set
// may hold faults on purpose.
void warn_of_layout_faults(const std::filesystem::path& test_set) {
  constexpr std::size_t shown = 20;
  test_set_lint lint = lint_test_set(test_set);
  std::vector<std::string> lines = describe(lint);
  for (std::size_t i = 0; i < lines.size() && i < shown; ++i) {
    std::cerr << "judge run: warning: " << lines[i] << '\n';
  }
  if (lines.size() > shown) {
    std::cerr << "judge run: warning: more layout faults, " << lint.fault_count
              << " in all; see judge lint\n";
  }
}

}  // namespace

int run_command(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h") {
      std::cout << usage_text;
      return 0;
    }
  }
  run_options options;
  try {
    options = parse_options(arguments);
  } catch (const usage_error& error) {
    std::cerr << "judge run: " << error.message << "\n\n" << usage_text;
    return 2;
  }

  std::string error;
  test_set_listing listing = list_test_set(options.test_set);
  if (!listing.error.empty()) {
    std::cerr << "judge run: test set " << listing.error << '\n';
    return 2;
  }
  const std::vector<test_case>* tests = &listing.tests;
  if (tests->empty()) {
    std::cerr << "judge run: test set " << options.test_set.string()
              << " holds no tests (<n>.in with <n>.ans)\n";
    return 2;
  }
  warn_of_layout_faults(options.test_set);
  if (find_program(options.checker.string(), error).empty()) {
    std::cerr << "judge run: checker " << options.checker.string() << ": " << error
              << " (give its path with --checker)\n";
    return 2;
  }
  if (options.answers && !std::filesystem::is_directory(*options.answers)) {
    std::cerr << "judge run: answer directory " << options.answers->string()
              << ": no such directory\n";
    return 2;
  }
  if (!options.answers && find_program(options.program[0], error).empty()) {
    std::cerr << "judge run: cannot start " << options.program[0] << ": " << error
              << "; every test is RTE\n";
  }

  std::string scratch_pattern =
      (std::filesystem::temp_directory_path() / "judge-XXXXXX").string();
  if (mkdtemp(scratch_pattern.data()) == nullptr) {
    std::cerr << "judge run: cannot make a scratch directory: " << std::strerror(errno) << '\n';
    return 2;
  }
  std::filesystem::path scratch = scratch_pattern;

  // A first Ctrl-C ends the programs under test and the run, which still
  // removes its scratch directories; a second one ends judge at once.
  struct sigaction stop_action {};
  stop_action.sa_handler = [](int) { request_stop(); };
  stop_action.sa_flags = SA_RESETHAND;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &stop_action, nullptr);

  std::vector<test_report> reports(tests->size());
  std::atomic<std::size_t> next{0};
  progress_line progress(tests->size());
  auto work = [&] {
    for (std::size_t i; !stop_requested() && (i = next.fetch_add(1)) < tests->size();) {
      reports[i] = judge_test((*tests)[i], options, scratch);
      progress.one_done();
    }
  };
  std::vector<std::thread> workers;
  std::size_t worker_count = std::min<std::size_t>(options.jobs, tests->size());
  for (std::size_t i = 1; i < worker_count; ++i) workers.emplace_back(work);
  work();
  for (std::thread& worker : workers) worker.join();
  progress.clear();
  if (stop_requested()) {
    std::error_code ignored;
    if (!options.keep) std::filesystem::remove_all(scratch, ignored);
    std::cerr << "judge run: stopped\n";
    return 130;
  }

  write_table(std::cout, reports);
  std::cout << summary_line(reports) << '\n';
  bool reports_written = true;
  std::string test_set_name = options.test_set.string();
  if (options.json) {
    reports_written &= write_report_file(*options.json, "JSON", [&](std::ostream& out) {
      write_json(out, test_set_name, reports);
    });
  }
  if (options.junit) {
    reports_written &= write_report_file(*options.junit, "JUnit", [&](std::ostream& out) {
      write_junit(out, test_set_name, reports);
    });
  }
  if (options.keep) {
    std::cerr << "judge run: scratch directories kept in " << scratch.string() << '\n';
  } else {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
  }
  if (!reports_written) return 2;
  bool all_accepted = std::all_of(reports.begin(), reports.end(), [](const test_report& report) {
    return report.result == verdict::accepted;
  });
  return all_accepted ? 0 : 1;
}

}  // namespace judge
