#include "run.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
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
#include "judge_test.h"
#include "lint.h"
#include "process.h"
#include "report.h"
#include "scratch.h"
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
  std::optional<std::uint64_t> memory_limit;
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
          static_cast<std::uint64_t>(std::ceil(positive_number(argument, value()) * mebibyte));
    } else if (argument == "--output-limit") {
      options.output_limit =
          static_cast<std::uint64_t>(std::ceil(positive_number(argument, value()) * mebibyte));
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
  std::vector<lint_fault> faults = lint_test_set(test_set);
  for (std::size_t i = 0; i < faults.size() && i < shown; ++i) {
    std::cerr << "judge run: warning: " << describe(faults[i]) << '\n';
  }
  if (faults.size() > shown) {
    std::cerr << "judge run: warning: " << faults.size() - shown
              << " more layout faults; see judge lint\n";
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
  std::optional<std::vector<test_case>> tests = list_test_set(options.test_set, error);
  if (!tests) {
    std::cerr << "judge run: test set " << options.test_set.string() << ": " << error << '\n';
    return 2;
  }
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

  scratch_space scratch;
  if (!scratch.error().empty()) {
    std::cerr << "judge run: " << scratch.error() << '\n';
    return 2;
  }
  if (options.keep) scratch.keep();

  test_settings settings;
  settings.program = options.program;
  settings.answers = options.answers;
  settings.checker = options.checker;
  settings.limits.wall = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::duration<double>(options.wall_limit));
  settings.limits.cpu = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::duration<double>(options.time_limit));
  settings.limits.memory_bytes = options.memory_limit;
  settings.limits.file_bytes = options.output_limit;

  std::vector<test_report> reports(tests->size());
  std::atomic<std::size_t> next{0};
  progress_line progress(tests->size());
  auto work = [&] {
    test_directories directories(scratch);
    for (std::size_t i; !stop_requested() && (i = next.fetch_add(1)) < tests->size();) {
      reports[i] = judge_test((*tests)[i], settings, directories);
      progress.one_done();
    }
  };
  std::vector<std::thread> workers;
  std::size_t worker_count = std::min<std::size_t>(options.jobs, tests->size());
  for (std::size_t i = 1; i < worker_count; ++i) workers.emplace_back(work);
  work();
  for (std::thread& worker : workers) worker.join();
  progress.clear();
  scratch.remove();
  std::vector<std::filesystem::path> left = scratch.leftovers();
  for (const std::filesystem::path& path : left) {
    std::cerr << "judge run: cannot remove the scratch directory " << path.string() << '\n';
  }
  if (stop_requested()) {
    std::cerr << "judge run: stopped\n";
    return 130;
  }

  write_table(std::cout, reports);
  std::cout << summary_line(reports);
  if (!left.empty()) std::cout << "; " << left.size() << " scratch paths could not be removed";
  std::cout << '\n';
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
    std::cerr << "judge run: scratch directories kept in " << scratch.path().string() << '\n';
  }
  if (!reports_written) return 2;
  bool all_accepted = std::all_of(reports.begin(), reports.end(), [](const test_report& report) {
    return report.result == verdict::accepted;
  });
  return all_accepted ? 0 : 1;
}

}  // namespace judge
