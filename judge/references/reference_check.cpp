#include "reference_check.h"

#include <system_error>

#include "checker_run.h"
#include "process.h"
#include "test_set.h"

namespace judge {

expected<std::vector<lint_fault>> check_references(const std::filesystem::path& test_set,
                                                   const std::filesystem::path& checker,
                                                   const scratch_space& space) {
  expected<test_set_listing> listing = list_test_set(test_set);
  if (!listing) return listing.error();
  // A checker that cannot start judges no reference: found once, first.
  if (expected<std::filesystem::path> found = find_program(checker.string()); !found)
    return failure{found.error().kind, {}, "cannot start the checker: " + found.error().message};
  std::vector<lint_fault> warnings;
  const std::filesystem::path& scratch = space.path();
  for (const test_case& test : listing->tests) {
    if (stop_requested()) break;
    if (test.fault) continue;
    std::filesystem::path directory = scratch / std::to_string(test.number);
    std::error_code code;
    std::filesystem::create_directory(directory, code);
    if (code) return file_failure(directory, "cannot be made", code);
    // The reference placed as the answer and as the reference: the same
    // bytes read twice, as the checker reads an answer given no argument.
    checker_outcome outcome = run_checker(
        checker, test.number, {test.problem_input, test.reference, test.reference}, directory);
    if (outcome.result == verdict::accepted) continue;
    warnings.push_back({test.reference, 0,
                                "warning: not accepted as its own answer (" +
                                    std::string(verdict_name(outcome.result)) +
                                    "): " + outcome.message});
  }
  return warnings;
}

}  // namespace judge
