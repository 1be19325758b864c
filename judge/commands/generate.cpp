/*
 * Makes a numbered set of tests from problem families and a seed, and writes them into one
 * directory. parse_generate turns the arguments into generate_options, generate_command makes each
 * test in memory through make_test, and write_tests then puts the finished list into the output
 * directory. Making comes wholly before writing, so a test that cannot be made ends the run with
 * the output directory untouched. A test's family follows from its number and the order of the
 * chosen list, and generate_command and write_tests work it out by the same modulo.
 */
#include "generate.h"

#include <filesystem>
#include <iostream>
#include <system_error>

#include "command_failure.h"
#include "command_options.h"
#include "printable.h"
#include "program_paths.h"
#include "scratch.h"
#include "test_maker.h"
#include "test_set.h"

namespace judge {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view help =
    "usage: judge generate OUTDIR [--count N] [--seed S] [--family F]... [--list-families]\n"
    "                      [--solver PATH]\n"
    "\n"
    "Writes N tests <n>.in and <n>.ans into OUTDIR (made if missing): test n is\n"
    "of the n-th family in turn, drawn from the seed S and n, and its reference\n"
    "is made by the solver as judge reference makes it. The same options give\n"
    "the same bytes on every run. Every problem input is lint-clean.\n"
    "\n"
    "  --count N        how many tests, 1 to 999 (default: one of each family)\n"
    "  --seed S         the seed, 0 to 99999 (default 1)\n"
    "  --family F       only family F; give it again for more (see --list-families)\n"
    "  --list-families  name and explain each family, and write nothing\n"
    "  --solver PATH    the solver that makes the references (default: the one\n"
    "                   built beside judge)\n"
    "\n"
    "Nothing is written when a test cannot be made, or when OUTDIR holds one of\n"
    "the files with other bytes. Exit status 0 when every test was written, 1\n"
    "when none was, 2 for a wrong command line or no scratch space.\n";

// What the command line asks for.
struct generate_options {
  // The families pointed to must outlive the options. For a run that makes tests the list must not
  // be empty, since its size is the divisor that picks each test's family.
  std::vector<const test_family*> chosen;  // the families, in turn
  std::uint64_t count = 0;
  std::uint64_t seed = 1;
  fs::path solver;
  fs::path out;
  bool help = false;  // --help or -h: nothing else was looked at
  bool list = false;  // --list-families
};

// Reads the command line.
expected<generate_options> parse_generate(const std::vector<std::string>& arguments) {
  generate_options parsed;
  option_reader options(arguments);
  std::vector<std::string> positional, family_names;
  std::string count_text, seed_text = "1", solver_text, family;
  // A reader error ends the loop and is returned just after it, before the gathered values are
  // looked at.
  while (options.more() && options.status()) {
    if (options.flag("--help") || options.flag("-h")) {
      parsed.help = true;
      return parsed;
    }
    // The values below are stored as text and checked after the loop, so --help still wins when it
    // follows a --count that is no number.
    if (options.flag("--list-families")) {
      parsed.list = true;
    } else if (options.value("--count", count_text) || options.value("--seed", seed_text) ||
               options.value("--solver", solver_text)) {
    } else if (options.value("--family", family)) {
      family_names.push_back(family);
    } else {
      std::string argument = options.next();
      // A lone "-" is taken as a directory name, not as an option.
      if (argument.starts_with("-") && argument != "-")
        return usage_failure("unknown option " + argument);
      positional.push_back(argument);
    }
  }
  if (expected<void> read = options.status(); !read) return read.error();
  if (options.has_program_separator()) return usage_failure("judge generate runs no program");
  // Listing needs no OUTDIR, so it returns before the operands, family names and numbers are
  // checked.
  if (parsed.list) return parsed;
  // A family named twice is kept twice and gets a double share: A, A, B makes tests 1 and 2 of A
  // and test 3 of B, with a default count of 3.
  for (const std::string& name : family_names) {
    const test_family* found = find_family(name);
    if (found == nullptr) return usage_failure("no family '" + name + "' (see --list-families)");
    parsed.chosen.push_back(found);
  }
  if (parsed.chosen.empty())
    for (const test_family& each : test_families()) parsed.chosen.push_back(&each);
  if (positional.size() != 1)
    return usage_failure(positional.empty() ? "no OUTDIR given" : "more than one OUTDIR given");
  expected<std::uint64_t> count = count_text.empty()
                                      ? expected<std::uint64_t>(parsed.chosen.size())
                                      : whole_number("--count", count_text, 1, 999);
  if (!count) return count.error();
  expected<std::uint64_t> seed = whole_number("--seed", seed_text, 0, 99999);
  if (!seed) return seed.error();
  parsed.count = *count;
  parsed.seed = *seed;
  parsed.solver = solver_text.empty() ? default_solver_path() : fs::path(solver_text);
  parsed.out = positional.front();
  return parsed;
}

// Writes every test into the folder, each existing file compared before
// anything is written.
expected<void> write_tests(const generate_options& options, const std::vector<made_test>& tests) {
  std::error_code code;
  fs::create_directories(options.out, code);
  if (code) return file_failure(options.out, "cannot be made", code);
  for (std::size_t i = 0; i < tests.size(); ++i) {
    expected<void> free =
        check_test_write(options.out, std::to_string(i + 1), tests[i].input, tests[i].reference);
    if (!free) {
      failure refused = free.error();
      refused.message += "; nothing written";
      return refused;
    }
  }
  for (std::size_t i = 0; i < tests.size(); ++i) {
    expected<bool> written =
        write_test(options.out, std::to_string(i + 1), tests[i].input, tests[i].reference);
    if (!written) return written.error();
    bool unchanged = *written;
    // With three families, i = 3 (test 4) gives 3 % 3 = 0, the first family again. This must match
    // the choice in generate_command, or the printed line names the wrong family.
    const test_family& each = *options.chosen[i % options.chosen.size()];
    std::cout << (options.out / std::to_string(i + 1)).string() << ".in: " << each.name << ", "
              << counted(tests[i].problem.roster.size(), "employee") << ", "
              << counted(tests[i].problem.pairs.size(), "pair") << (unchanged ? " (unchanged)" : "")
              << '\n';
  }
  return {};
}

}  // namespace

int generate_command(const std::vector<std::string>& arguments) {
  expected<generate_options> parsed = parse_generate(arguments);
  if (!parsed) return command_failed("generate", parsed.error());
  const generate_options& options = *parsed;
  // With help or list set, the parser returned early and left count at 0 and the paths empty, so
  // both are answered before those fields are used.
  if (options.help) {
    std::cout << help;
    return 0;
  }
  if (options.list) {
    // The name column is 13 wide: a name of 5 letters gets 8 spaces. A name must not be longer
    // than 13, as the subtraction is unsigned.
    for (const test_family& each : test_families())
      std::cout << each.name << std::string(13 - each.name.size(), ' ') << each.description << '\n';
    return 0;
  }

  // The solver's directories, in the run's one scratch space.
  scratch_space scratch;
  if (expected<void> made = scratch.made(); !made) return command_failed("generate", made.error());
  std::vector<made_test> tests;
  for (std::uint64_t n = 1; n <= options.count; ++n) {
    const test_family& each = *options.chosen[(n - 1) % options.chosen.size()];
    // The seed is derived from S and n alone, so test 5 has the same family and seed with --count
    // 5 and with --count 50, as long as the same families are chosen. Each test gets a scratch
    // path of its own, named by its number.
    expected<made_test> made = make_test(each, derived_seed(options.seed, n), 100, options.solver,
                                         scratch.path() / std::to_string(n));
    if (!made) {
      std::cerr << "judge generate: test " << n << " (" << each.name
                << "): " << describe(made.error()) << "; nothing written\n";
      return 1;
    }
    tests.push_back(std::move(*made));
  }
  if (expected<void> written = write_tests(options, tests); !written)
    return command_failed("generate", written.error(), 1);
  return 0;
}

}  // namespace judge
