#include "reference_check.h"

#include <stdlib.h>

#include <system_error>

#include "checker_run.h"
#include "program_paths.h"
#include "test_set.h"

namespace judge {

reference_check check_references(const std::filesystem::path& test_set,
                                 const std::filesystem::path& checker) {
  reference_check checked;
  test_set_listing listing = list_test_set(test_set);
  if (!listing.error.empty()) {
    checked.error = listing.error;
    return checked;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "judge-lint-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    checked.error = "cannot make a scratch directory: " + std::generic_category().message(errno);
    return checked;
  }
  const std::filesystem::path scratch = pattern;
  for (const test_case& test : listing.tests) {
    if (!test.fault.empty()) continue;
    std::filesystem::path directory = scratch / std::to_string(test.number);
    std::error_code failure;
    std::filesystem::create_directory(directory, failure);
    if (failure) {
      checked.error = "cannot make " + directory.string() + ": " + failure.message();
      break;
    }
    // The reference placed as the answer and as the reference: the same
    // bytes read twice, as the checker reads an answer given no argument.
    checker_outcome outcome = run_checker(
        checker, test.number, {test.problem_input, test.reference, test.reference}, directory);
    if (outcome.result == verdict::accepted) continue;
    if (outcome.message.starts_with("cannot start the checker")) {
      checked.error = outcome.message;
      break;
    }
    checked.warnings.push_back({test.reference, 0,
                                "warning: not accepted as its own answer (" +
                                    std::string(verdict_name(outcome.result)) +
                                    "): " + outcome.message});
  }
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  return checked;
}

void write_reference_warnings(const std::filesystem::path& test_set, std::ostream& out) {
  reference_check checked = check_references(test_set, default_checker_path());
  for (const lint_fault& warning : checked.warnings) out << describe(warning) << '\n';
  if (!checked.error.empty()) {
    out << test_set.string() << ": warning: the references were not judged: " << checked.error
        << '\n';
  }
}

}  // namespace judge
