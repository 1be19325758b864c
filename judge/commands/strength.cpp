/*
 * Measures how well a test set catches wrong solvers. A command line becomes a plan and base run
 * settings, then one column is built per mutant with the solver's own column last, and each column
 * is judged on the whole test set. Later steps rely on that order: the last column is the control
 * that decides which tests count. With a fill folder, surviving mutants are searched for a
 * rejecting test, and then all columns are judged again on that folder, replacing their reports.
 * Survivors are pointers into the column vector, so it must not grow or be reordered once they are
 * collected.
 */
#include "strength.h"

#include <filesystem>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>
#include <system_error>

#include "command_failure.h"
#include "command_options.h"
#include "mutants.h"
#include "printable.h"
#include "program_paths.h"
#include "run.h"
#include "run_command.h"
#include "stress.h"
#include "test_set.h"

namespace judge {
namespace {

namespace fs = std::filesystem;

// Whether directory lists as a test set with at least one test.
bool holds_tests(const fs::path& directory) {
  // A listing that fails counts as holding no tests, so callers get one answer for an unreadable
  // folder and an empty one.
  expected<test_set_listing> listing = list_test_set(directory);
  return listing && !listing->tests.empty();
}

constexpr std::string_view help =
    "usage: judge strength TESTSET [--fill DIR] [options]\n"
    "\n"
    "Judges built-in wrong solutions, mutants of the solver, on every test of\n"
    "TESTSET, and shows which test rejects which mutant, the mutants no test\n"
    "rejects and the tests that reject none. The solver itself is judged too:\n"
    "a test that rejects it has a reference the solver does not agree with, and\n"
    "its verdicts on the mutants do not count.\n"
    "\n"
    "options (a value follows as the next argument or after '='):\n"
    "  --fill DIR       run judge stress against each surviving mutant and write\n"
    "                   its shrunk test into DIR (made if missing)\n"
    "  --seconds N      with --fill: seconds of judge stress per mutant (default 10)\n"
    "  --seed S         with --fill: the seed of the first mutant's search; each\n"
    "                   next mutant's is one more (default 1)\n"
    "  -j, --jobs N     tests judged at once (default: the number of cores)\n"
    "  --solver PATH    the solver (default: the one built beside judge)\n"
    "  --checker PATH   the checker (default: the one built beside judge)\n"
    "  -h, --help       show this help\n"
    "\n"
    "exit status: 0 every mutant that can be rejected is rejected by a test, 1\n"
    "one is not, 2 a wrong command line or a run that could not be made\n";

// The exit status of a column that could not be judged: 130 when a stop
// ended it.
int unjudged_status(const failure& failed) { return failed.kind == failure_kind::stopped ? 130 : 2; }

// A program of the solver's layout as a program under test.
std::vector<std::string> as_answer_program(const fs::path& solver_layout_program) {
  // The running judge binary is named through /proc/self/exe, so the child is the same build
  // whatever PATH holds. If the link cannot be read, the bare name "judge" is used instead. The
  // layout program goes after "--" as the operand of as-answer.
  std::error_code failure;
  fs::path self = fs::read_symlink("/proc/self/exe", failure);
  return {failure ? std::string("judge") : self.string(), "as-answer", "--",
          solver_layout_program.string()};
}

// One column of the matrix: a mutant, or the solver itself.
struct column {
  std::string label;  // "M1", ..., or "solver"
  // Null marks the solver's column. Loops over all columns must test it before using the mutant's
  // name, mistake or equivalent text.
  const mutant* wrong = nullptr;
  // The full command, as built by as_answer_program, that judge_on puts in place of the base
  // settings' program.
  std::vector<std::string> program;
  // Filled by judge_columns for the test set, then overwritten by report_fill for the fill folder,
  // so it describes only the folder judged last.
  std::vector<test_report> reports;  // one per test, in test order
};

// Judges program on every test of test_set; the failure says why it could
// not be.
expected<void> judge_on(const fs::path& test_set, const std::vector<std::string>& program,
                        const run_settings& base, std::vector<test_report>& reports) {
  // Works on a copy, so one base serves all columns and both folders, and only the test set and
  // the program differ between runs.
  run_settings options = base;
  options.test_set = test_set;
  options.program = program;
  test_set_run run = judge_test_set(options, [](const test_report&) {});
  if (run.failed) return *run.failed;
  // A stopped run may have judged only some tests. Its partial reports are dropped and the stop
  // becomes a failure, which unjudged_status turns into exit status 130. On either failure the
  // caller's reports stay as they were.
  if (run.stopped) return failure{failure_kind::stopped, {}, "stopped"};
  reports = std::move(run.reports);
  return {};
}

// Whether a test that accepts the solver (control) rejects the mutant: a
// test that rejects the solver itself tells nothing of a mutant.
bool rejected_anywhere(const std::vector<test_report>& reports,
                       const std::vector<test_report>& control) {
  // Tests are matched by position, so both lists must come from the same folder and control must
  // be at least as long as reports. For example, a mutant rejected on tests 2 and 5 with a solver
  // rejected on 2 is still caught, by 5; rejected on 2 alone, it survives. An empty list rejects
  // nothing.
  for (std::size_t i = 0; i < reports.size(); ++i)
    if (reports[i].result != verdict::accepted && control[i].result == verdict::accepted)
      return true;
  return false;
}

// Prints one row per test and one cell per column. Each column must hold a report for each entry
// of numbers, in the same order, because rows are looked up by index.
void print_matrix(const std::vector<column>& columns, const std::vector<int>& numbers,
                  const std::string& title) {
  // Pads to a width of 8 and leaves at least one space after longer text: "M1" gets 6 spaces,
  // while a text of 8 or more characters gets one, so cells never run together.
  auto cell = [](std::ostringstream& line, const std::string& text) {
    line << text << std::string(text.size() < 8 ? 8 - text.size() : 1, ' ');
  };
  auto print = [](std::ostringstream& line) {
    // Cuts the padding after the last cell. For a line of nothing but spaces the search gives
    // npos, and npos + 1 wraps to 0, which prints an empty line.
    std::string text = line.str();
    std::cout << text.substr(0, text.find_last_not_of(' ') + 1) << '\n';
  };
  std::cout << title << '\n';
  std::ostringstream header;
  cell(header, "test");
  for (const column& each : columns) cell(header, each.label);
  print(header);
  for (std::size_t row = 0; row < numbers.size(); ++row) {
    std::ostringstream line;
    cell(line, std::to_string(numbers[row]));
    for (const column& each : columns) {
      verdict result = each.reports[row].result;
      cell(line, result == verdict::accepted ? std::string(".") : std::string(verdict_name(result)));
    }
    print(line);
  }
}

// Takes the row labels from one column's reports. Any column would do, since all are judged on the
// same folder.
std::vector<int> test_numbers(const std::vector<test_report>& reports) {
  std::vector<int> numbers;
  for (const test_report& report : reports) numbers.push_back(report.number);
  return numbers;
}

// The labels of a list of mutants, those that no test can reject left out.
std::string rejectable_names(const std::vector<const column*>& list) {
  std::string text;
  for (const column* each : list) {
    // Equivalent mutants are skipped, so an empty result means no survivor counts against the
    // tests; strength_command takes its exit status from that. The mutant is read without a null
    // check, so the solver's column must not be in the list.
    if (!each->wrong->equivalent.empty()) continue;
    text += (text.empty() ? "" : ", ") + each->label + " " + std::string(each->wrong->name);
  }
  return text;
}

// Prints the mutants, the matrix of verdicts on test_set, the tests that
// reject none and the mutants no test rejects; the latter are returned.
std::vector<const column*> report_strength(const std::vector<column>& columns,
                                           const fs::path& test_set) {
  std::cout << "mutants of the solver, each with one mistake:\n";
  for (const column& each : columns) {
    if (each.wrong == nullptr) continue;
    std::cout << "  " << std::left << std::setw(4) << each.label << std::setw(26) << each.wrong->name
              << each.wrong->mistake << '\n' << std::right;
  }
  std::cout << '\n';
  // The first column supplies the numbering. There is at least one column, because judge_columns
  // adds the solver even when there are no mutants.
  std::vector<int> numbers = test_numbers(columns.front().reports);
  print_matrix(columns, numbers, "verdicts on " + test_set.string() + " (. is AC):");

  // The solver's own column is the control: a test that rejects it counts
  // for nothing.
  std::vector<std::string> tests_rejecting_nothing;
  // Puts each test in one of three groups: it rejects the solver and gets a warning, it accepts
  // the solver and all mutants and is listed as rejecting nothing, or it does useful work and is
  // not mentioned. A test that rejects the solver stays out of the "reject no mutant" list even if
  // it accepts all mutants.
  for (std::size_t row = 0; row < numbers.size(); ++row) {
    bool rejects = false;
    for (const column& each : columns)
      if (each.wrong != nullptr && each.reports[row].result != verdict::accepted) rejects = true;
    const test_report& control = columns.back().reports[row];
    if (control.result != verdict::accepted) {
      std::cout << "warning: test " << numbers[row] << " rejects the solver itself ("
                << verdict_name(control.result) << ": " << control.message
                << "); its verdicts do not count\n";
    } else if (!rejects) {
      tests_rejecting_nothing.push_back(std::to_string(numbers[row]));
    }
  }
  std::vector<const column*> survivors;
  for (const column& each : columns) {
    if (each.wrong == nullptr) continue;
    // Survivors include equivalent mutants, which are reported apart below. The stored address
    // points into the caller's vector and is also used later to work out the mutant's index.
    if (!rejected_anywhere(each.reports, columns.back().reports)) survivors.push_back(&each);
  }
  std::string rejectable = rejectable_names(survivors);
  std::cout << "\nmutants no test rejects: " << (rejectable.empty() ? "none" : rejectable) << '\n';
  for (const column* each : survivors)
    if (!each->wrong->equivalent.empty())
      std::cout << "not counted: " << each->label << " " << each->wrong->name
                << " cannot be rejected: " << each->wrong->equivalent << '\n';
  std::string nothing;
  for (const std::string& number : tests_rejecting_nothing) nothing += (nothing.empty() ? "" : ", ") + number;
  std::cout << "tests that reject no mutant: " << (nothing.empty() ? "none" : nothing) << '\n';
  return survivors;
}

// What --fill needs beside the columns.
struct fill_plan {
  // Already resolved by parse_strength: for a problem directory this is its data/secret folder.
  fs::path test_set;
  fs::path fill;
  fs::path solver;
  std::uint64_t seconds = 10;
  std::uint64_t seed = 1;
};

// Runs judge stress against each survivor that no test in the fill folder
// rejects yet, writing its shrunk test there; the exit status when it
// cannot go on, else nothing, with the survivors stress found no test for in
// left.
std::optional<int> fill_survivors(const std::vector<column>& columns,
                                  const std::vector<const column*>& survivors,
                                  const run_settings& base, const fill_plan& plan,
                                  std::vector<const column*>& left) {
  const fs::path& fill = plan.fill;
  for (const column* each : survivors) {
    // No test can reject an equivalent mutant, so a search would only use up its seconds.
    if (!each->wrong->equivalent.empty()) continue;
    // A test written for an earlier mutant may reject this one already.
    std::vector<test_report> on_fill;
    std::error_code failure;
    std::vector<test_report> control;
    // The mutant and the solver are both judged afresh on the fill folder, because the reports in
    // columns belong to the test set and their rows would not match. The folder is looked at again
    // for each survivor, since an earlier round may have created it or added a test.
    if (fs::is_directory(fill, failure) && holds_tests(fill) &&
        judge_on(fill, each->program, base, on_fill) &&
        judge_on(fill, columns.back().program, base, control) &&
        rejected_anywhere(on_fill, control)) {
      std::cout << "\n" << each->label << " " << each->wrong->name << ": rejected by a test already in "
                << fill.string() << '\n';
      continue;
    }
    // Only the job count and the checker carry over from base; the other settings keep the
    // defaults of stress_options.
    stress_options options;
    options.test_set = plan.test_set;
    options.program = each->program;
    options.seconds = static_cast<double>(plan.seconds);
    // The seed follows the mutant's place among all columns, not among the survivors. With --seed
    // 1, M3 searches with 1 + 2 = 3 whether or not M1 and M2 were searched, so its seed does not
    // depend on the others' results. The sum is capped at most_stress_seed.
    options.seed = std::min<std::uint64_t>(
        most_stress_seed, plan.seed + static_cast<std::uint64_t>(each - &columns.front()));
    options.out = fill;
    options.jobs = base.jobs;
    options.solver = plan.solver;
    options.checker = base.checker;
    expected<stress_outcome> searched = run_stress(options);
    std::cout << "\n" << each->label << " " << each->wrong->name << ": ";
    if (!searched) return command_failed("strength", searched.error());
    const stress_outcome& outcome = *searched;
    if (outcome.stopped) return 130;
    // A failure that was found but not written counts as none, because the later judging reads
    // only what is in the folder. The reason it was not written is added to the message when there
    // is one.
    if (!outcome.failure || outcome.failure->written.empty()) {
      std::cout << "judge stress found no test in " << counted(static_cast<std::size_t>(outcome.attempts), "attempt")
                << " (seed " << options.seed << ")"
                << (outcome.failure && outcome.failure->unwritten
                        ? "; not written: " + describe(*outcome.failure->unwritten)
                        : "") << '\n';
      left.push_back(each);
      continue;
    }
    const stress_failure& found = *outcome.failure;
    std::cout << "judge stress --seed " << options.seed << " wrote " << found.written << " ("
              << counted(found.problem.roster.size(), "employee") << ", "
              << counted(found.problem.pairs.size(), "pair") << "): "
              << verdict_name(found.report.result) << ": " << found.report.message << '\n';
  }
  return std::nullopt;
}

// Judges every column again on the fill folder and names the mutants that
// neither folder rejects; the exit status.
int report_fill(std::vector<column>& columns, const std::vector<const column*>& survivors,
                const run_settings& base, const fill_plan& plan) {
  const fs::path& fill = plan.fill;
  // The solver is judged again too, as rejected_anywhere needs a control from the same folder.
  // Replacing the reports in place also updates what survivors points to.
  for (column& each : columns) {
    if (expected<void> judged = judge_on(fill, each.program, base, each.reports); !judged) {
      std::cerr << "judge strength: " << each.label << " on " << fill.string() << ": "
                << describe(judged.error()) << '\n';
      return unjudged_status(judged.error());
    }
  }
  std::cout << '\n';
  print_matrix(columns, test_numbers(columns.front().reports), "verdicts on " + fill.string() + ":");
  std::string still;
  for (const column* each : survivors) {
    // Only mutants that survived the test set are checked. One that the test set rejects is not
    // listed here, even if the fill folder accepts it.
    if (!each->wrong->equivalent.empty() || rejected_anywhere(each->reports, columns.back().reports))
      continue;
    still += (still.empty() ? "" : ", ") + each->label + " " + std::string(each->wrong->name);
  }
  std::cout << "\nmutants neither " << plan.test_set.string() << " nor " << fill.string()
            << " rejects: " << (still.empty() ? "none" : still) << '\n';
  return still.empty() ? 0 : 1;
}

// What the command line asks for: the plan (its fill empty without --fill)
// and how each program runs.
struct strength_command_line {
  fill_plan plan;
  // Its test set and program are those of the borrowed command line in parse_strength; judge_on
  // replaces both before a run.
  run_settings base;
  bool help = false;  // --help or -h: nothing else was looked at
};

// Reads the command line.
expected<strength_command_line> parse_strength(const std::vector<std::string>& arguments) {
  strength_command_line line;
  option_reader reader(arguments);
  // Values are kept as text until the loop ends. An empty jobs, solver or checker text means the
  // option was not given and a default applies.
  std::string fill_text, seconds_text = "10", seed_text = "1", jobs_text, solver_text, checker_text;
  std::vector<std::string> positional;
  while (reader.more() && reader.status()) {
    if (reader.flag("--help") || reader.flag("-h")) {
      line.help = true;
      return line;
    }
    // The branch is empty because reader.value has already stored the text; the condition only
    // tells options from operands.
    if (reader.value("--fill", fill_text) || reader.value("--seconds", seconds_text) ||
        reader.value("--seed", seed_text) || reader.value("--jobs", jobs_text) ||
        reader.value("-j", jobs_text) || reader.value("--solver", solver_text) ||
        reader.value("--checker", checker_text)) {
    } else {
      std::string argument = reader.next();
      if (argument.starts_with("-") && argument != "-")
        return usage_failure("unknown option " + argument);
      positional.push_back(argument);
    }
  }
  // A reader failure ends the loop early, so it is returned before the operand count is checked
  // and is not hidden by "no test set given".
  if (expected<void> read = reader.status(); !read) return read.error();
  if (reader.has_program_separator()) return usage_failure("judge strength runs no program of yours");
  if (positional.size() != 1)
    return usage_failure(positional.empty() ? "no test set given" : "more than one test set given");
  expected<std::uint64_t> seconds = whole_number("--seconds", seconds_text, 1, 86400);
  if (!seconds) return seconds.error();
  expected<std::uint64_t> seed = whole_number("--seed", seed_text, 0, most_stress_seed);
  if (!seed) return seed.error();
  // Builds a judge run command line so that jobs, checker and the remaining defaults are read and
  // checked by parse_run_options. That parser insists on a program, hence the dummy "x" after
  // "--", which is never run.
  std::vector<std::string> run_arguments{positional.front()};
  if (!jobs_text.empty()) run_arguments.insert(run_arguments.end(), {"-j", jobs_text});
  if (!checker_text.empty()) run_arguments.insert(run_arguments.end(), {"--checker", checker_text});
  run_arguments.insert(run_arguments.end(), {"--", "x"});
  expected<run_command_line> parsed = parse_run_options(run_arguments);
  if (!parsed) return parsed.error();
  line.base = parsed->settings;
  fs::path test_set = positional.front();
  {
    std::error_code failure;
    // A problem directory is narrowed to its secret tests: "p" becomes "p/data/secret" when that
    // folder exists. Sample tests are then not judged here, though judge run on the same directory
    // includes them.
    if (fs::is_directory(test_set / "data" / "secret", failure)) test_set /= "data/secret";
  }
  fs::path solver = solver_text.empty() ? default_solver_path() : fs::path(solver_text);
  line.plan = {test_set, fill_text, solver, *seconds, *seed};
  return line;
}

// Judges every mutant and then the solver on the test set, a column each;
// the exit status when one cannot be judged, else nothing.
std::optional<int> judge_columns(std::vector<column>& columns, const fs::path& test_set,
                                 const fs::path& solver, const run_settings& base) {
  int index = 0;
  // Labels count from M1 in the order of mutants(). Each column keeps the mutant's address, so the
  // mutants must outlive the columns.
  for (const mutant& wrong : mutants()) {
    columns.push_back({"M" + std::to_string(++index), &wrong, as_answer_program(mutant_path(wrong)), {}});
  }
  // The solver has to come last, because the rest of the code finds the control with
  // columns.back().
  columns.push_back({"solver", nullptr, as_answer_program(solver), {}});
  // One column that cannot be judged ends the command, since a matrix with a missing column could
  // not be compared row by row.
  for (column& each : columns) {
    if (expected<void> judged = judge_on(test_set, each.program, base, each.reports); !judged) {
      std::cerr << "judge strength: " << each.label << ": " << describe(judged.error()) << '\n';
      return unjudged_status(judged.error());
    }
  }
  return std::nullopt;
}

}  // namespace

int strength_command(const std::vector<std::string>& arguments) {
  expected<strength_command_line> parsed = parse_strength(arguments);
  if (!parsed) return command_failed("strength", parsed.error());
  if (parsed->help) {
    std::cout << help;
    return 0;
  }
  const strength_command_line& line = *parsed;
  const fill_plan& plan = line.plan;
  const run_settings& base = line.base;

  std::vector<column> columns;
  if (std::optional<int> status = judge_columns(columns, plan.test_set, plan.solver, base))
    return *status;
  std::vector<const column*> survivors = report_strength(columns, plan.test_set);
  // Taken before the fill step, so it speaks of the test set alone. If only equivalent mutants
  // survive it is false, and without --fill the exit status is 0.
  bool rejectable = !rejectable_names(survivors).empty();
  if (plan.fill.empty()) return rejectable ? 1 : 0;

  std::vector<const column*> left;
  if (std::optional<int> status = fill_survivors(columns, survivors, base, plan, left)) return *status;
  std::error_code failure;
  // Without tests in the fill folder there is no second matrix, so the test set's own result
  // decides: 0 when no rejectable mutant survived, else 1. A folder that already held tests is
  // judged by report_fill even if this run added none.
  if (!fs::is_directory(plan.fill, failure) || !holds_tests(plan.fill)) {
    std::cout << "\nnothing was written into " << plan.fill.string() << '\n';
    return left.empty() && !rejectable ? 0 : 1;
  }
  return report_fill(columns, survivors, base, plan);
}

}  // namespace judge
