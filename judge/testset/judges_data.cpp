/*
 * Lints a test set for a command, prints what it finds to standard error and turns faults into a
 * failure unless the caller allows them.
 */
#include "judges_data.h"

#include <iostream>
#include <string>

#include "lint.h"
#include "printable.h"

namespace judge {

expected<void> lint_judges_data(const std::filesystem::path& directory, std::string_view command,
                                bool allowed, std::string_view done_word,
                                std::string_view does_word) {
  // A set that cannot be listed or holds no tests fails here, even when allowed is true.
  expected<test_set_lint> linted = lint_test_set(directory);
  if (!linted) return linted.error();
  for (const std::string& fault : describe(*linted))
    std::cerr << "judge " << command << (allowed ? ": warning: " : ": ") << fault << '\n';
  // fault_count also includes faults beyond those kept for printing, so the number reported can
  // exceed the lines shown.
  if (linted->fault_count == 0 || allowed) return {};
  return failure{failure_kind::malformed, {},
                 "the judges' data has " + counted(linted->fault_count, "fault") + "; nothing " +
                     std::string(done_word) +
                     " (judge lint --fix-line-ends DIR writes copies with CR LF line ends; "
                     "--allow-lint-faults " + std::string(does_word) + " them as they are)"};
}

}  // namespace judge
