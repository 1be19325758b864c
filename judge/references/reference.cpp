#include "reference.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>

#include "command_failure.h"
#include "command_options.h"
#include "number_token.h"
#include "problem_input.h"
#include "process.h"
#include "program_paths.h"
#include "scratch.h"
#include "test_set.h"
#include "text_bytes.h"
#include "text_lines.h"

namespace judge {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t checker_name_bytes = dos::task::name_bytes_compared;
// The solver is trusted, but a run of it must still end.
constexpr double solver_seconds = 10;

constexpr std::string_view usage =
    "usage: judge reference TESTSET (--out DIR | --in-place) [--solver PATH] [--overwrite]\n";

constexpr std::string_view help =
    "Runs the solver on every <name>.in of TESTSET and writes <name>.ans, the\n"
    "reference answer in the checker's layout, from the solver's answer. TESTSET\n"
    "may be a problem directory: its data/sample and data/secret tests, written\n"
    "into DIR/sample and DIR/secret with --out.\n"
    "\n"
    "  --out DIR      write the references into DIR (made if missing)\n"
    "  --in-place     write them into TESTSET itself\n"
    "  --solver PATH  the solver to run (default: the one built beside judge)\n"
    "  --overwrite    replace an existing reference that differs, saying so\n"
    "\n"
    "Nothing is written when a test's reference cannot be made exactly (a listed\n"
    "name that two roster entries share in their first 15 bytes, or listed\n"
    "salaries that do not sum to the solver's total) or, without --overwrite,\n"
    "when an existing reference differs. Exit status 0 when every reference was\n"
    "written, 1 when none was, 2 for a wrong command line.\n";

// The first token of text after any blanks; empty when there is none.
std::string_view first_token(std::string_view text) {
  std::vector<std::string_view> tokens = dos::split_tokens(text, 1);
  return tokens.empty() ? std::string_view() : tokens.front();
}

struct roster_entry {
  std::string_view name;
  std::int16_t salary;  // as the checker keeps it: the low 16 bits
};

std::string_view checker_name(std::string_view name) { return name.substr(0, checker_name_bytes); }

}  // namespace

namespace {

failure not_in_layout(std::string message) { return {failure_kind::malformed, {}, std::move(message)}; }

// The roster of the problem input, each salary as the checker keeps it, or
// why the input has none in its layout.
expected<std::vector<roster_entry>> read_roster(std::string_view problem_input) {
  std::vector<roster_entry> roster;
  std::vector<std::string_view> input = dos::split_lines(problem_input);
  std::optional<std::int32_t> size =
      input.size() >= 2 ? dos::parse_number_token(first_token(input[1])) : std::nullopt;
  if (!size || *size < 0 || input.size() < static_cast<std::size_t>(*size) + 2)
    return not_in_layout("the problem input has no roster in its layout (see judge lint)");
  for (std::int32_t i = 0; i < *size; ++i) {
    std::string_view line = input[static_cast<std::size_t>(i) + 2];
    std::size_t space = line.find(' ');
    std::optional<std::int32_t> salary =
        space == std::string_view::npos ? std::nullopt
                                        : dos::parse_number_token(first_token(line.substr(space)));
    if (!salary)
      return not_in_layout("roster line " + std::to_string(i + 1) + " has no salary (see judge lint)");
    roster.push_back({line.substr(0, space), static_cast<std::int16_t>(*salary)});
  }
  return roster;
}

// The roster entries the checker takes name for: the first, and how many.
struct name_match {
  const roster_entry* first = nullptr;
  int count = 0;
};

name_match match_name(const std::vector<roster_entry>& roster, std::string_view name) {
  name_match match;
  for (const roster_entry& entry : roster) {
    if (checker_name(entry.name) != checker_name(name)) continue;
    if (++match.count == 1) match.first = &entry;
  }
  return match;
}

// Why the listed name at place, which matches matches roster entries, can
// be in no reference.
failure unmatched_name(std::size_t place, std::string_view name, int matches) {
  return not_in_layout("listed name " + std::to_string(place) + ", \"" + std::string(name) +
                       "\", " +
                       (matches == 0 ? "is no roster name"
                                     : "matches " + std::to_string(matches) +
                                           " roster entries in its first " +
                                           std::to_string(checker_name_bytes) +
                                           " bytes, as the checker compares names"));
}

// The solver's listing in the checker's layout. exact: refuse a name that is
// not exactly one roster entry's and salaries that do not sum to the total,
// as a reference must; otherwise each name takes the salary of the first
// entry it matches (0 when none), and the total stays the solver's.
expected<std::string> listing_in_answer_layout(std::string_view problem_input,
                                               std::string_view solver_output, bool exact) {
  expected<std::vector<roster_entry>> read = read_roster(problem_input);
  if (!read) return read.error();
  const std::vector<roster_entry>& roster = *read;

  std::vector<std::string_view> output = dos::split_lines(solver_output);
  std::optional<std::int32_t> total =
      output.size() >= 2 ? dos::parse_number_token(output.back()) : std::nullopt;
  if (!total || solver_output.substr(solver_output.size() - 2) != "\r\n")
    return not_in_layout("the solver's output file is not in its layout");

  std::string listed;
  std::int16_t sum = 0;
  for (std::size_t i = 1; i + 1 < output.size(); ++i) {
    std::string_view name = output[i];
    name_match match = match_name(roster, name);
    if (match.count != 1 && !exact) {
      std::int16_t salary = match.first ? match.first->salary : std::int16_t{0};
      listed += std::string(name) + " " + std::to_string(salary) + "\r\n";
      continue;
    }
    if (match.count != 1) return unmatched_name(i, name, match.count);
    sum = static_cast<std::int16_t>(sum + match.first->salary);
    listed += std::string(name) + " " + std::to_string(match.first->salary) + "\r\n";
  }
  if (exact && sum != static_cast<std::int16_t>(*total))
    return not_in_layout("the listed salaries sum to " + std::to_string(sum) +
                         ", the solver's total is " + std::to_string(*total) +
                         " (an employee found again adds the salary marker 2000, not its salary)");
  return std::to_string(output.size() - 2) + "\r\n" + listed + std::to_string(*total) + "\r\n";
}

}  // namespace

expected<std::string> reference_from_listing(std::string_view problem_input,
                                             std::string_view solver_output) {
  return listing_in_answer_layout(problem_input, solver_output, true);
}

expected<std::string> answer_from_listing(std::string_view problem_input,
                                          std::string_view solver_output) {
  return listing_in_answer_layout(problem_input, solver_output, false);
}

namespace {

struct reference_options {
  fs::path test_set;
  std::optional<fs::path> out;
  bool in_place = false;
  bool overwrite = false;
  fs::path solver;
  bool help = false;
};

expected<reference_options> parse(const std::vector<std::string>& arguments) {
  reference_options options;
  option_reader reader(arguments);
  std::vector<std::string> positional;
  std::string out, solver;
  while (reader.more() && reader.status()) {
    if (reader.flag("--help") || reader.flag("-h")) {
      options.help = true;
      return options;
    }
    if (reader.flag("--in-place")) {
      options.in_place = true;
    } else if (reader.flag("--overwrite")) {
      options.overwrite = true;
    } else if (reader.value("--out", out)) {
      options.out = out;
    } else if (reader.value("--solver", solver)) {
      options.solver = solver;
    } else {
      std::string argument = reader.next();
      if (argument.starts_with("-")) return usage_failure("unknown option " + argument);
      positional.push_back(argument);
    }
  }
  if (expected<void> read = reader.status(); !read) return read.error();
  if (reader.has_program_separator())
    return usage_failure("judge reference runs no program of yours");
  if (positional.size() != 1)
    return usage_failure(positional.empty() ? "no test set given" : "more than one test set given");
  if (options.in_place == options.out.has_value())
    return usage_failure("give either --out DIR or --in-place");
  options.test_set = positional.front();
  return options;
}

}  // namespace

expected<std::string> run_solver(const fs::path& solver, const std::string& problem_input,
                                 const fs::path& directory) {
  std::error_code code;
  fs::create_directory(directory, code);
  if (code) return failure{failure_kind::unwritable, directory, "cannot be made: " + code.message()};
  int input = ::open((directory / "korlane.in").c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  bool placed = input >= 0 && ::write(input, problem_input.data(), problem_input.size()) ==
                                  static_cast<ssize_t>(problem_input.size());
  if (input >= 0) placed = ::close(input) == 0 && placed;
  if (!placed)
    return failure{failure_kind::unwritable, directory, "cannot place the problem input here"};
  process_limits limits;
  limits.wall = seconds_limit(solver_seconds);
  limits.cpu = seconds_limit(solver_seconds);
  process_result run = run_process({solver.string()}, directory, limits);
  if (run.ending != process_ending::exited || run.exit_status != 0) {
    std::string error = "the solver " + (run.ending == process_ending::failed_to_start
                                 ? "cannot start: " + run.start_failure->message
                             : run.ending == process_ending::exited
                                 ? "ended with status " + std::to_string(run.exit_status)
                                 : std::string("did not end normally"));
    std::string said = run.standard_output + run.standard_error;
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    if (!said.empty()) error += ": " + said.substr(said.find_last_of("\r\n") + 1);
    return failure{failure_kind::system, {}, error};
  }
  return read_test_file(directory / "korlane.out");
}

expected<std::string> make_reference(const fs::path& solver, const std::string& problem_input,
                                     const fs::path& directory) {
  expected<std::string> output = run_solver(solver, problem_input, directory);
  expected<std::string> made = output ? reference_from_listing(problem_input, *output) : output;
  std::error_code ignored;
  fs::remove_all(directory, ignored);
  return made;
}

namespace {

// Writes bytes to path through a new file beside it renamed into place, so
// that a reader never sees half a reference.
expected<void> write_file(const fs::path& path, const std::string& bytes) {
  fs::path temporary = path;
  temporary += ".new";
  int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (out < 0)
    return failure{failure_kind::unwritable, temporary,
                   "cannot be created: " + std::generic_category().message(errno)};
  bool written = ::write(out, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  written = ::close(out) == 0 && written;
  std::error_code code;
  if (written) fs::rename(temporary, path, code);
  if (!written || code) {
    fs::remove(temporary, code);
    return failure{failure_kind::unwritable, path, "cannot be written"};
  }
  return {};
}

// One test's new reference and where it goes.
struct planned_reference {
  int number = 0;
  fs::path target;
  std::string text;
  bool unchanged = false;  // the target already holds exactly text
  bool replaces = false;   // the target holds another reference
};

// The plans of every test of listing, each with the solver run in a
// directory of scratch; refused counts the tests that cannot have one (each
// named on standard error). Stops early when a stop is requested.
std::vector<planned_reference> plan_references(const reference_options& options,
                                               const test_set_listing& listing,
                                               const fs::path& scratch, int& refused) {
  std::vector<planned_reference> planned;
  refused = 0;
  for (const test_case& test : listing.tests) {
    if (stop_requested()) break;
    if (test.problem_input.empty()) continue;
    std::string name = "test " + test.name;
    expected<std::string> input = read_test_file(test.problem_input);
    expected<std::string> output =
        input ? run_solver(options.solver, *input, scratch / std::to_string(test.number)) : input;
    expected<std::string> made = output ? reference_from_listing(*input, *output) : output;
    if (!made) {
      std::cerr << "judge reference: " << name << ": " << describe(made.error()) << '\n';
      ++refused;
      continue;
    }
    planned_reference plan;
    plan.number = test.number;
    plan.text = *made;
    // Beside its input, or into DIR, a problem's tests in DIR/sample and
    // DIR/secret.
    fs::path directory =
        options.in_place ? test.problem_input.parent_path() : *options.out / test.group;
    plan.target = directory / test.problem_input.filename().replace_extension(".ans");
    std::error_code failure;
    if (fs::exists(fs::symlink_status(plan.target, failure))) {
      expected<std::string> existing = read_test_file(plan.target);
      plan.unchanged = existing && *existing == plan.text;
      plan.replaces = !plan.unchanged;
      if (plan.replaces && !options.overwrite) {
        std::cerr << "judge reference: " << name << ": "
                  << (existing ? plan.target.string() + " exists and differs from the reference made"
                               : describe(existing.error()))
                  << " (give --overwrite to replace it)\n";
        ++refused;
      }
    }
    planned.push_back(plan);
  }
  return planned;
}

// Writes every planned reference, its folders made first.
expected<void> write_references(const std::vector<planned_reference>& planned) {
  std::error_code code;
  for (const planned_reference& plan : planned) {
    fs::create_directories(plan.target.parent_path(), code);
    if (code) return file_failure(plan.target.parent_path(), "cannot be made", code);
  }
  for (const planned_reference& plan : planned) {
    if (plan.unchanged) {
      std::cout << plan.target.string() << ": unchanged\n";
      continue;
    }
    if (plan.replaces) fs::remove(plan.target, code);
    if (expected<void> written = write_file(plan.target, plan.text); !written) return written;
    std::cout << plan.target.string() << (plan.replaces ? ": replaced\n" : ": written\n");
  }
  return {};
}

}  // namespace

int reference_command(const std::vector<std::string>& arguments) {
  expected<reference_options> parsed = parse(arguments);
  if (!parsed) return command_failed("reference", parsed.error());
  reference_options& options = *parsed;
  if (options.help) {
    std::cout << usage << '\n' << help;
    return 0;
  }
  if (options.solver.empty()) options.solver = default_solver_path();
  expected<test_set_listing> listing = list_test_set(options.test_set);
  if (!listing) return command_failed("reference", listing.error());
  print_warnings(*listing, "reference");

  // The solver's directories, in the run's one scratch space: removed at
  // the end, and on a signal too.
  scratch_space space;
  if (expected<void> made = space.made(); !made) return command_failed("reference", made.error());
  int refused = 0;
  std::vector<planned_reference> planned = plan_references(options, *listing, space.path(), refused);
  space.remove();
  if (stop_requested()) return 130;

  // Nothing is written unless every test has its reference.
  if (refused > 0) {
    std::cerr << "judge reference: " << refused << (refused == 1 ? " test" : " tests")
              << " refused; nothing written\n";
    return 1;
  }
  if (planned.empty()) {
    std::cerr << "judge reference: " << options.test_set.string() << " holds no problem input\n";
    return 1;
  }
  if (expected<void> written = write_references(planned); !written)
    return command_failed("reference", written.error(), 1);
  return 0;
}

}  // namespace judge
