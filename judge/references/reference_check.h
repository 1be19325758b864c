// Reference answers judged as answers.
//
// The checker compares an answer's count and the sum of its listed salaries
// with the reference's count and total, so a reference whose total is off
// makes every correct answer WA. Judging each reference as its own answer,
// against its own problem input, with the real checker, shows such a
// reference before any answer is judged. A reference that the checker does
// not accept is worth a warning, not more: its listed lines are never read
// when judging others, so a reference that lists names alone still serves.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "lint.h"
#include "scratch.h"

namespace judge {

// Judges each test's "<n>.ans" as its own answer against "<n>.in" with checker,
// in directories made in scratch (the caller's, so that a scratch space that
// cannot be had fails the command before any work). Tests that lack either
// file, or whose files cannot be read, are left to the lint. Stops early when
// a stop is requested. One warning for each reference the checker does not
// accept as its own answer: the reference file, and the verdict with its
// reason; or why the references could not be checked.
expected<std::vector<lint_fault>> check_references(const std::filesystem::path& test_set,
                                                   const std::filesystem::path& checker,
                                                   const scratch_space& scratch);

}  // namespace judge
