/*
 * Checks a test set's files for layout faults, then has the checker judge each reference as an
 * answer, and can first make a copy with CR LF line ends to work on instead. parse_lint gathers
 * the options; lint_command then takes the steps in order: the copy, the scratch space, the lint
 * of the files, the judging of the references, the summary. When a copy is asked for, the later
 * steps read the copy and not the given directory. Once the files have been linted, the exit
 * status follows the fault count alone.
 */
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "line_ends.h"
#include "command_failure.h"
#include "command_options.h"
#include "lint.h"
#include "printable.h"
#include "program_paths.h"
#include "reference_check.h"

namespace judge {

namespace {

constexpr std::string_view lint_help =
    "usage: judge lint TESTSET [--checker PATH] [--fix-line-ends DIR]\n"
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
    "  --fix-line-ends DIR\n"
    "                   write a copy of every test file into DIR (which must not\n"
    "                   exist or be empty), at the same path below it, each LF\n"
    "                   not after a CR made CR LF; then lint the copy. TESTSET\n"
    "                   is only read\n"
    "  -h, --help       show this help\n"
    "\n"
    "exit status: 0 no fault (warnings do not count), 1 faults found, 2 the\n"
    "test set cannot be read or holds no tests, or a wrong command line\n";

// Copies every test file of test_set into out at the same path, each lone
// LF made CR LF as the answers' line ends are (line_ends.h). What it did on
// standard output.
expected<void> write_fixed_copy(const std::filesystem::path& test_set,
                                const std::filesystem::path& out) {
  std::error_code code;
  // A missing path or an empty directory passes. Anything else is refused, so that the lint that
  // follows sees the copied files and not others already there.
  if (std::filesystem::exists(out, code) &&
      !(std::filesystem::is_directory(out, code) && std::filesystem::is_empty(out, code)))
    return failure{failure_kind::unwritable, out, "exists and is not an empty directory"};
  expected<test_set_listing> listing = list_test_set(test_set);
  if (!listing) return listing.error();
  std::size_t changed = 0, copied = 0;
  for (const test_case& test : listing->tests) {
    for (const std::filesystem::path& file : {test.problem_input, test.reference}) {
      if (file.empty()) continue;
      expected<std::string> read = read_test_file(file);
      if (!read) return read.error();
      // A new converter for each file: a CR at the end of one file must not count for an LF that
      // opens the next.
      std::string fixed = line_end_converter(line_ends::lf_to_crlf).convert(*read);
      // The part below test_set is found by comparing the paths as text: for test_set "set", the
      // file "set/a/1.in" goes to "a/1.in" below out. The listed paths must therefore begin as
      // test_set was given.
      std::filesystem::path target = out / file.lexically_relative(test_set);
      std::filesystem::create_directories(target.parent_path(), code);
      std::ofstream written(target, std::ios::binary | std::ios::trunc);
      written << fixed;
      // Closing flushes the last bytes, so the stream is tested after it; code still holds the
      // result of create_directories.
      written.close();
      if (code || !written) return failure{failure_kind::unwritable, target, "cannot be written"};
      // The parentheses choose which counter to raise: "a\n" became "a\r\n" and counts as changed,
      // while a file already in CR LF compares equal and counts as copied.
      ++(fixed == *read ? copied : changed);
    }
  }
  std::cout << "lint: wrote " << out.string() << ": " << counted(changed, "file")
            << " with each LF alone made CR LF, " << counted(copied, "file")
            << " copied as they were\n";
  return {};
}

// What the command line asks for.
struct lint_options {
  std::string directory;
  std::filesystem::path checker;
  std::optional<std::filesystem::path> fixed_copy;  // --fix-line-ends DIR
  bool help = false;  // --help or -h: nothing else was looked at
};

// Reads the command line, through the commands' one option reader. "--"
// ends the options: a test set named "-x" follows it.
expected<lint_options> parse_lint(const std::vector<std::string>& arguments) {
  lint_options options;
  option_reader reader(arguments);
  std::vector<std::string> operands;
  std::string checker, fixed_copy;
  while (reader.more() && reader.status()) {
    if (reader.flag("--help") || reader.flag("-h")) {
      options.help = true;
      return options;
    }
    if (reader.value("--checker", checker)) {
    } else if (reader.value("--fix-line-ends", fixed_copy)) {
      // An empty value, as in --fix-line-ends=, is refused here, while an empty --checker falls
      // back to the default below.
      if (!reader.status() || fixed_copy.empty())
        return usage_failure("--fix-line-ends needs a directory");
      options.fixed_copy = fixed_copy;
    } else {
      std::string argument = reader.next();
      if (argument.size() > 1 && argument[0] == '-')
        return usage_failure("unknown option " + argument);
      operands.push_back(argument);
    }
  }
  if (expected<void> read = reader.status(); !read) return read.error();
  // Operands before and after "--" are counted together, so "a -- b" is two test sets and is
  // refused.
  for (const std::string& operand : reader.program()) operands.push_back(operand);
  if (operands.empty()) return usage_failure("no test set given");
  if (operands.size() > 1) return usage_failure("unexpected argument '" + operands[1] + "'");
  options.directory = operands[0];
  options.checker = checker.empty() ? default_checker_path() : std::filesystem::path(checker);
  return options;
}

}  // namespace

int lint_command(const std::vector<std::string>& arguments) {
  expected<lint_options> parsed = parse_lint(arguments);
  if (!parsed) return command_failed("lint", parsed.error());
  const lint_options& options = *parsed;
  if (options.help) {
    std::cout << lint_help;
    return 0;
  }
  // Held as a copy because it is replaced when a fixed copy is made; later messages then name that
  // copy.
  std::string directory = options.directory;
  const std::filesystem::path& checker = options.checker;
  const std::optional<std::filesystem::path>& fixed_copy = options.fixed_copy;
  if (fixed_copy) {
    if (expected<void> written = write_fixed_copy(directory, *fixed_copy); !written)
      return command_failed("lint", written.error());
    directory = fixed_copy->string();  // the copy is what is linted now
  }

  // Where the checker judges the references: made first, so that a lint
  // that cannot judge them stops before any work; removed on a signal too.
  scratch_space scratch;
  if (expected<void> made = scratch.made(); !made) return command_failed("lint", made.error());
  expected<test_set_lint> linted = lint_test_set(directory);
  if (!linted) return command_failed("lint", linted.error(), 2, "test set ");
  const test_set_lint& lint = *linted;
  for (const std::string& warning : lint.warnings)
    std::cout << "lint: warning: " << warning << '\n';
  for (const std::string& line : describe(lint)) std::cout << line << '\n';
  // A failure here does not end the run: the layout faults are already known and printed, so it
  // becomes one warning line.
  expected<std::vector<lint_fault>> references = check_references(directory, checker, scratch);
  // An empty list on failure lets the printing and counting below go on as when no reference drew
  // a warning.
  std::vector<lint_fault> warnings = references ? *references : std::vector<lint_fault>();
  for (const lint_fault& warning : warnings) std::cout << describe(warning) << '\n';
  if (!references)
    std::cout << "lint: " << directory << ": warning: the references were not judged with "
              << checker.string() << ": " << describe(references.error()) << '\n';

  // The warning count covers the references' warnings; those in lint.warnings were printed above
  // and are not added to it.
  std::cout << "lint: " << directory << ": "
            << (lint.fault_count == 0 ? "no faults" : counted(lint.fault_count, "fault"));
  if (!warnings.empty()) std::cout << ", " << counted(warnings.size(), "warning");
  std::cout << '\n';
  return lint.fault_count == 0 ? 0 : 1;
}

}  // namespace judge
