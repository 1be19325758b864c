#include "run_command.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "command_failure.h"
#include "command_options.h"
#include "lint.h"
#include "program_paths.h"
#include "report.h"
#include "run.h"
#include "test_set.h"

namespace judge {
namespace {


constexpr std::string_view help_text =
    "usage: judge run TESTSET [options] -- PROGRAM [ARGUMENTS...]\n"
    "       judge run TESTSET [options] --answers DIR\n"
    "\n"
    "Judges PROGRAM, or the answers DIR/<name>.out, on every test of TESTSET with\n"
    "the checker. TESTSET holds <name>.in (problem input) and <name>.ans\n"
    "(reference answer) for each test, run in name order; or it is a problem\n"
    "directory, whose data/sample and data/secret tests run in that order\n"
    "(answers DIR/sample/<name>.out, DIR/secret/<name>.out). The program runs in a scratch directory holding\n"
    "korlane.in and must write korlane.out there (with --stdio: reads standard\n"
    "input, writes standard output).\n"
    "\n"
    "options (a value follows as the next argument or after '='):\n"
    "  --answers DIR        judge DIR/<name>.out instead of running a program\n"
    "  --stdio              give the program the problem input on standard input\n"
    "                       and take its standard output as the answer\n"
    "  -j, --jobs N         tests run at once (default: the number of cores,\n"
    "                       at most 256)\n"
    "  --time-limit T       CPU-time limit (default 2 s)\n"
    "  --wall-limit T       wall-clock limit (default: twice the CPU-time limit\n"
    "                       plus 1 s)\n"
    "  --memory-limit SIZE  memory limit of the program's whole process tree\n"
    "                       (default: none)\n"
    "  --sandbox MODE       auto, on or off (default auto: in a sandbox where the\n"
    "                       machine allows it, else a warning)\n"
    "  --process-limit N    processes and threads at once in the sandbox\n"
    "                       (default 64)\n"
    "  --output-limit SIZE  largest file the program may write (default 64M);\n"
    "                       with --stdio also the largest standard output\n"
    "  --checker PATH       the checker (default: the one built beside judge)\n"
    "  --json FILE          write the results as JSON\n"
    "  --junit FILE         write the results as JUnit XML\n"
    "  --keep-lf            judge the answer as written; by default each LF not\n"
    "                       after a CR becomes CR LF before the checker reads it,\n"
    "                       as in every judging system the package goes to\n"
    "  --keep               keep the scratch directories and print where they are\n"
    "  -h, --help           show this help\n"
    "\n"
    "T is in seconds, or ends in s or ms (1.5, 250ms). SIZE is in MiB, or ends\n"
    "in K, M or G (64, 512K, 1.5G); it is rounded up to whole bytes, so any\n"
    "positive limit limits.\n"
    "\n"
    "exit status: 0 every test AC, 1 a test not AC, 2 the run could not be made\n"
    "(a wrong command line, a test set that cannot be read or holds no tests,\n"
    "no checker, a report file that cannot be written), 130 stopped by a signal\n";

constexpr double longest_limit_seconds = 1e6;
constexpr std::uint64_t largest_size = std::uint64_t{1} << 40;
constexpr unsigned most_jobs = 256;

struct number_and_unit {
  double number = 0;
  std::string unit;
  bool valid = false;
};

// A decimal number with an optional fraction ("1", "1.5", ".5") and the unit
// letters after it.
number_and_unit split_number(const std::string& text) {
  number_and_unit result;
  std::size_t end = 0, digits = 0;
  bool point = false;
  for (; end < text.size(); ++end) {
    char c = text[end];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return result;
  result.number = std::strtod(text.substr(0, end).c_str(), nullptr);
  result.unit = text.substr(end);
  result.valid = true;
  return result;
}

expected<double> parse_time(const std::string& option, const std::string& text) {
  number_and_unit read = split_number(text);
  double scale = read.unit == "ms" ? 1e-3 : 1;
  if (!read.valid || (read.unit != "" && read.unit != "s" && read.unit != "ms"))
    return usage_failure(option + " needs a time in seconds (2, 1.5s, 250ms), not '" + text + "'");
  if (!(read.number > 0)) return usage_failure(option + " needs a positive time, not '" + text + "'");
  if (read.number * scale > longest_limit_seconds)
    return usage_failure(option + " " + text + " is above the longest limit of 1000000 s");
  return read.number * scale;
}

expected<std::uint64_t> parse_size(const std::string& option, const std::string& text) {
  number_and_unit read = split_number(text);
  std::string unit = read.unit;
  if (unit.size() == 1) unit[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(unit[0])));
  double scale = unit == "K" ? 1024.0 : unit == "G" ? 1024.0 * mebibyte : double(mebibyte);
  if (!read.valid || (unit != "" && unit != "K" && unit != "M" && unit != "G"))
    return usage_failure(option + " needs a size in MiB (64, 512K, 1.5G), not '" + text + "'");
  if (!(read.number > 0)) return usage_failure(option + " needs a positive size, not '" + text + "'");
  if (read.number * scale > double(largest_size))
    return usage_failure(option + " " + text + " is above the largest limit of 1 TiB");
  return static_cast<std::uint64_t>(std::ceil(read.number * scale));
}

// option's value, a whole number from 1 of at most 9 digits, of what: "a
// whole number of tests from 1".
expected<unsigned> count_of(const std::string& option, const std::string& text,
                            std::string_view what) {
  bool digits = !text.empty() && text.size() <= 9 &&
                text.find_first_not_of("0123456789") == std::string::npos;
  unsigned count = digits ? static_cast<unsigned>(std::stoul(text)) : 0;
  if (count == 0) return usage_failure(option + " needs " + std::string(what) + ", not '" + text + "'");
  return count;
}

// The options that take a value.
enum class valued { answers, jobs, time_limit, wall_limit, memory_limit, output_limit, checker,
                    json, junit, sandbox, process_limit };

struct option_name {
  std::string_view name;
  valued option;
};

constexpr option_name valued_options[] = {
    {"--answers", valued::answers},         {"-j", valued::jobs},
    {"--jobs", valued::jobs},               {"--time-limit", valued::time_limit},
    {"--wall-limit", valued::wall_limit},   {"--memory-limit", valued::memory_limit},
    {"--output-limit", valued::output_limit}, {"--checker", valued::checker},
    {"--json", valued::json},               {"--junit", valued::junit},
    {"--sandbox", valued::sandbox},         {"--process-limit", valued::process_limit},
};

// Takes value into target, or keeps its failure.
template <class T, class U>
expected<void> take(expected<T> value, U& target) {
  if (!value) return value.error();
  target = static_cast<U>(*value);
  return {};
}

// Sets one valued option; a failure names it.
expected<void> set_option(run_command_line& line, valued option, const std::string& name,
                          const std::string& text, bool& wall_given) {
  if (text.empty()) return usage_failure(name + " needs a value");
  run_settings& options = line.settings;
  switch (option) {
    case valued::answers: options.answers = text; break;
    case valued::checker: options.checker = text; break;
    case valued::json: line.json = text; break;
    case valued::junit: line.junit = text; break;
    case valued::jobs: {
      expected<unsigned> count = count_of(name, text, "a whole number of tests from 1");
      if (!count) return count.error();
      options.jobs = std::min(*count, most_jobs);
      break;
    }
    case valued::time_limit: return take(parse_time(name, text), options.time_limit);
    case valued::wall_limit:
      wall_given = true;
      return take(parse_time(name, text), options.wall_limit);
    case valued::memory_limit: return take(parse_size(name, text), options.memory_limit);
    case valued::output_limit: return take(parse_size(name, text), options.output_limit);
    case valued::sandbox:
      if (text != "auto" && text != "on" && text != "off")
        return usage_failure(name + " needs auto, on or off, not '" + text + "'");
      options.sandbox = text == "on"    ? sandbox_mode::on
                        : text == "off" ? sandbox_mode::off
                                        : sandbox_mode::automatic;
      break;
    case valued::process_limit:
      return take(count_of(name, text, "a whole number from 1"), options.process_limit);
  }
  return {};
}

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

// The report files of a run (--json, --junit), each opened when it is made
// and written once at the end, or abandoned when the run makes nothing.
class run_reports {
 public:
  explicit run_reports(const run_command_line& line) {
    if (line.json) reports_.push_back({std::make_unique<report_file>(*line.json), write_json});
    if (line.junit)
      reports_.push_back({std::make_unique<report_file>(*line.junit), write_junit});
    for (report& each : reports_) {
      if (expected<void> usable = each.file->usable(); !usable && status_) status_ = usable;
    }
    if (!status_) abandon();
  }

  // Whether every file can be written; the first that cannot, named.
  expected<void> usable() const { return status_; }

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
  expected<void> status_;
};

// Whether --help or -h comes before "--": then nothing else is looked at.
bool help_asked(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h") return true;
  }
  return false;
}

// Takes the next argument when it is an option with a value ("--name
// value", "--name=value", and "-jN" for the one short option): whether it
// was one; set says what is wrong with it.
bool read_valued_option(option_reader& reader, run_command_line& line, bool& wall_given,
                        expected<void>& set) {
  for (const option_name& candidate : valued_options) {
    std::string value;
    if (!reader.value(candidate.name, value)) continue;
    set = reader.status();
    if (set) set = set_option(line, candidate.option, std::string(candidate.name), value, wall_given);
    return true;
  }
  return false;
}

// Reads the options and the operand before "--" (the test set, or verify's
// directory).
expected<void> read_options(option_reader& reader, run_command_line& line, bool alone,
                            bool& have_test_set, bool& wall_given) {
  run_settings& options = line.settings;
  while (reader.more()) {
    if (reader.flag("--keep")) {
      options.keep = true;
      continue;
    }
    if (reader.flag("--stdio")) {
      options.stdio = true;
      continue;
    }
    if (reader.flag("--keep-lf")) {
      options.ends = line_ends::as_written;
      continue;
    }
    expected<void> set;
    if (read_valued_option(reader, line, wall_given, set)) {
      if (!set) return set;
      continue;
    }
    std::string argument = reader.next();
    if (argument.starts_with("-") && argument != "-") {
      std::string known = argument.substr(0, argument.find('='));
      if (known == "--keep" || known == "--stdio" || known == "--keep-lf")
        return usage_failure(known + " takes no value");
      return usage_failure("unknown option " + argument);
    } else if (!have_test_set) {
      options.test_set = argument;
      have_test_set = true;
    } else {
      return usage_failure("unexpected argument '" + argument +
                           (alone ? "'" : "' (the program comes after --)"));
    }
  }
  return {};
}

// Takes the program after "--" and checks what the operands must be
// together.
expected<void> read_operands(const option_reader& reader, run_settings& options, bool alone,
                             bool have_test_set) {
  if (reader.has_program_separator()) {
    if (alone) return usage_failure("no program is given after --: the submissions are the programs");
    options.program = reader.program();
    if (options.program.empty()) return usage_failure("no program after --");
  }
  if (!have_test_set) return usage_failure(alone ? "no problem directory given" : "no test set given");
  if (options.answers && !options.program.empty())
    return usage_failure("give either --answers DIR or -- PROGRAM, not both");
  if (!alone && !options.answers && options.program.empty())
    return usage_failure("no program given: judge run TESTSET -- PROGRAM, or --answers DIR");
  if (options.answers && options.stdio) return usage_failure("--stdio is for a program, not --answers");
  return {};
}

// The defaults that follow from the machine and from the other options.
void fill_defaults(run_settings& options, bool wall_given) {
  if (options.jobs == 0) options.jobs = std::clamp(std::thread::hardware_concurrency(), 1u, most_jobs);
  if (!wall_given) options.wall_limit = 2 * options.time_limit + 1;
  if (options.checker.empty()) options.checker = default_checker_path();
}

// Judges the test set with the table on standard output as rows come in,
// the listing's warnings on standard error before it.
test_set_run judge_with_table(const run_settings& options) {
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
  return run;
}

// What the run says of how it was made, on standard error.
void print_run_warnings(const test_set_run& run) {
  for (const std::string& warning : run.warnings) std::cerr << warning << '\n';
  for (const std::string& warning : layout_warnings(run.lint)) std::cerr << warning << '\n';
  for (const std::filesystem::path& path : run.scratch_left) {
    std::cerr << "judge run: cannot remove the scratch directory " << path.string() << '\n';
  }
}

// The summary line, the reports and where the scratch was kept, once the
// run was made; the exit status.
int finish_run(const test_set_run& run, const run_settings& options, run_reports& reports) {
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

}  // namespace

std::string_view run_help() { return help_text; }

expected<run_command_line> parse_run_options(const std::vector<std::string>& arguments,
                                             run_operands operands) {
  const bool alone = operands == run_operands::directory_alone;
  run_command_line line;
  if (help_asked(arguments)) {
    line.help = true;
    return line;
  }
  line.settings.jobs = 0;  // none asked for, until the defaults
  bool have_test_set = false, wall_given = false;
  option_reader reader(arguments);
  if (expected<void> read = read_options(reader, line, alone, have_test_set, wall_given); !read)
    return read.error();
  if (expected<void> read = read_operands(reader, line.settings, alone, have_test_set); !read)
    return read.error();
  fill_defaults(line.settings, wall_given);
  return line;
}

int run_command(const std::vector<std::string>& arguments) {
  expected<run_command_line> parsed = parse_run_options(arguments);
  if (!parsed) return command_failed("run", parsed.error());
  const run_command_line& command_line = *parsed;
  if (command_line.help) {
    std::cout << run_help();
    return 0;
  }
  const run_settings& options = command_line.settings;

  // Report files are opened now, so that one that cannot be written is
  // known before any test runs.
  run_reports reports(command_line);
  if (expected<void> usable = reports.usable(); !usable)
    return command_failed("run", usable.error(), 2, "report ");

  // A program that cannot be found is the command line's fault, not each
  // test's: nothing runs.
  if (!options.answers) {
    if (expected<std::filesystem::path> program = find_program(options.program[0]); !program) {
      reports.abandon();
      return command_failed(
          "run", {program.error().kind, {}, "cannot start " + describe(program.error())});
    }
  }

  test_set_run run = judge_with_table(options);
  print_run_warnings(run);
  if (run.failed) {
    reports.abandon();
    return command_failed("run", *run.failed);
  }
  return finish_run(run, options, reports);
}

}  // namespace judge
