/*
 * Parses the command line by hand, lints one test set, then has the checker judge its references,
 * and prints everything as text. A first pass looks only for help; a second sorts the arguments
 * into the checker path and operands, of which exactly one must remain. The lint must succeed
 * before the references are judged. Its fault count alone then decides between status 0 and 1,
 * whatever the checker step reports.
 */
#include <iostream>
#include <string>
#include <vector>

#include "lint.h"
#include "printable.h"
#include "program_paths.h"
#include "reference_check.h"

namespace judge {

namespace {

constexpr std::string_view lint_help =
    "usage: judge lint TESTSET [--checker PATH]\n"
    "\n"
    "Checks every problem input <name>.in and reference answer <name>.ans of the\n"
    "test set or problem directory TESTSET, byte for byte, against the layouts the\n"
    "solver and the checker read, and names each fault with its file and line. Of a file's faults the\n"
    "first 20 are shown and the rest counted. Then judges each reference with\n"
    "the checker as its own answer against its problem input, and warns of\n"
    "each one the checker does not accept, with the reason.\n"
    "\n"
    "options (a value follows as the next argument or after '='):\n"
    "  --checker PATH   the checker for the references (default: the one built\n"
    "                   beside judge)\n"
    "  -h, --help       show this help\n"
    "\n"
    "exit status: 0 no fault (warnings do not count), 1 faults found, 2 the\n"
    "test set cannot be read or holds no tests, or a wrong command line\n";

// Returns the exit status, so that a caller can report and leave in one return statement.
int lint_usage_error(const std::string& message) {
  std::cerr << "judge lint: " << message << " (see judge lint --help)\n";
  return 2;
}

}  // namespace

int lint_command(const std::vector<std::string>& arguments) {
  // Help is looked for before anything is parsed, so it wins even when an earlier argument is
  // wrong. After "--" the same text is an operand.
  for (const std::string& argument : arguments) {
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h") {
      std::cout << lint_help;
      return 0;
    }
  }
  std::vector<std::string> operands;
  std::filesystem::path checker;
  bool options_end = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!options_end && argument == "--") {
      options_end = true;
    } else if (!options_end && (argument == "--checker" || argument.starts_with("--checker="))) {
      if (argument == "--checker" && i + 1 >= arguments.size())
        return lint_usage_error("--checker needs a value");
      // The separate form also consumes the next argument through ++i; the joined form drops the
      // 10 characters of "--checker=", so "--checker=bin/c" gives "bin/c". A repeated option
      // overwrites the earlier value.
      checker = argument == "--checker" ? arguments[++i] : argument.substr(10);
      // With empty values refused here, an empty path after the loop can only mean that the option
      // was not given.
      if (checker.empty()) return lint_usage_error("--checker needs a value");
    } else if (!options_end && argument.size() > 1 && argument[0] == '-') {
      return lint_usage_error("unknown option " + argument);
    } else {
      operands.push_back(argument);
    }
  }
  if (operands.empty()) return lint_usage_error("no test set given");
  if (operands.size() > 1) return lint_usage_error("unexpected argument '" + operands[1] + "'");
  const std::string& directory = operands[0];
  if (checker.empty()) checker = default_checker_path();

  test_set_lint lint = lint_test_set(directory);
  if (!lint.error.empty()) {
    std::cerr << "judge lint: test set " << lint.error << '\n';
    return 2;
  }
  for (const std::string& warning : lint.warnings)
    std::cout << "lint: warning: " << warning << '\n';
  for (const std::string& line : describe(lint)) std::cout << line << '\n';
  reference_check references = check_references(directory, checker);
  for (const lint_fault& warning : references.warnings) std::cout << describe(warning) << '\n';
  // A failure to judge the references is printed as a warning and leaves the exit status alone.
  if (!references.error.empty())
    std::cout << "lint: " << directory << ": warning: the references were not judged with "
              << checker.string() << ": " << references.error << '\n';

  std::cout << "lint: " << directory << ": "
            << (lint.fault_count == 0 ? "no faults" : counted(lint.fault_count, "fault"));
  if (!references.warnings.empty())
    std::cout << ", " << counted(references.warnings.size(), "warning");
  std::cout << '\n';
  return lint.fault_count == 0 ? 0 : 1;
}

}  // namespace judge
