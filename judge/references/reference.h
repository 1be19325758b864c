// Reference answers made from the solver's answers.
//
// The solver writes its own layout (the chosen-set size, the listed names
// alone, the total); the checker reads references in its answer layout (the
// count of listed lines, each name with its salary, the total). A reference
// is made from the solver's output file by looking each listed name up in the
// problem input's roster, as the checker will look it up: by its first 15
// bytes, letter case counting. The mapping must be exact, or no reference is
// made:
// - each listed name matches exactly one roster entry (two entries that
//   share their first 15 bytes are one name to the checker);
// - the listed salaries sum, modulo 65536 as the checker sums, to the
//   solver's total. They do not when the solver found an employee twice and
//   added its salary marker 2000 the second time.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "test_set.h"

namespace judge {

// The reference for problem_input from the solver's output file for it: the
// reference answer, lines ending in CR LF, or why none can be made.
expected<std::string> reference_from_listing(std::string_view problem_input,
                                             std::string_view solver_output);

// The solver's listing as an answer in the checker's layout, for a program
// that writes the solver's layout: each listed name with the salary of the
// first roster entry whose first 15 bytes it shares (0 when there is none),
// the count of listed names and the solver's total, never refused for what
// the checker is there to judge. A failure only when problem_input or
// solver_output is not in its layout.
expected<std::string> answer_from_listing(std::string_view problem_input,
                                          std::string_view solver_output);

// The solver's output file for problem_input: the solver run in directory,
// made for it (its parent must exist) and left holding its files; the
// failure says why there is none.
expected<std::string> run_solver(const std::filesystem::path& solver,
                                 const std::string& problem_input,
                                 const std::filesystem::path& directory);

// The reference for problem_input: the solver run as above, its listing
// mapped by reference_from_listing, directory removed again.
expected<std::string> make_reference(const std::filesystem::path& solver,
                                     const std::string& problem_input,
                                     const std::filesystem::path& directory);

// `judge reference TESTSET (--out DIR | --in-place) [--solver PATH]
// [--overwrite]`: runs the solver on every problem input of the test set and
// writes "<n>.ans" from its output into DIR, or into the test set itself.
// Nothing is written when a test's reference cannot be made or an existing
// reference differs from the one made (unless --overwrite, which says what
// it replaced). Exit status 0 when every reference was written, 1 when none
// was for a reason above, 2 for a wrong command line.
int reference_command(const std::vector<std::string>& arguments);

}  // namespace judge
