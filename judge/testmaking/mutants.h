// The built-in wrong solutions that `judge strength` measures a test set
// against: mutants of the solver, each built from the solver's own sources
// with one compile-time switch (solver/CMakeLists.txt) that puts in one
// plausible mistake. Each writes the solver's layout; `judge as-answer`
// turns that into an answer the checker judges, as a contestant's program
// would write it.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>

namespace judge {

struct mutant {
  std::string_view name;        // its program is solver-mutant-<name>
  std::string_view mistake;     // one line: what it gets wrong
  // Why no test can reject it, when the checker cannot tell its answers from
  // correct ones; empty for a mutant some test should reject.
  std::string_view equivalent;
};

std::span<const mutant> mutants();

// Where the program of a mutant is: beside judge, or in the build tree.
std::filesystem::path mutant_path(const mutant& wrong);

}  // namespace judge
