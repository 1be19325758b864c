// One generated test: a problem input of a family, drawn from a seed, and
// its reference made by the solver as `judge reference` makes it. Shared by
// `judge generate` and `judge stress`, so that both make the same test of
// the same seed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "failure.h"
#include "roster_problem.h"
#include "test_generator.h"

namespace judge {

struct made_test {
  roster_problem problem;
  std::string input;      // the problem input's bytes
  std::string reference;  // the reference answer, in the checker's layout
};

// The reference for problem when it is lint-clean and the solver's answer
// maps to one exactly (reference.h); the solver runs in directory, made and
// removed again. The failure says why there is none.
expected<made_test> reference_for(const roster_problem& problem, const std::filesystem::path& solver,
                        const std::filesystem::path& directory);

// A test of family from seed with at most most_employees employees. Draws
// again, from the same stream, while a draw gives no valid test, a few times
// at most; a family whose budget comes from the listing is made twice, the
// second time with the budget fitted (test_generator.h), and drawn again
// while the solver lists fewer than two names.
expected<made_test> make_test(const test_family& family, std::uint64_t seed, int most_employees,
                    const std::filesystem::path& solver, const std::filesystem::path& directory);

// Whether the test can be written into directory as "<stem>.in" and
// "<stem>.ans": each absent or holding the same bytes already; the failure
// names a file there that holds other bytes or cannot be read.
expected<void> check_test_write(const std::filesystem::path& directory, const std::string& stem,
                                const std::string& input, const std::string& reference);

// Writes the two files, each a new file; one that holds the same bytes
// already is left. Whether both did (nothing was written); the failure
// names the file.
expected<bool> write_test(const std::filesystem::path& directory, const std::string& stem,
                          const std::string& input, const std::string& reference);

}  // namespace judge
