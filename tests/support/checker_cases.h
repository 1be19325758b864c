// The checker's whole-program cases as tables of rows, for any test that runs
// a checker binary: the checker's own test, and a checker built another way,
// which must give the very same statuses and standard output. Each row runs
// the checker with its arguments in a directory holding its files.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "program_case.h"

namespace checker_cases {

constexpr int accepted = 5;
constexpr int rejected = 2;

struct table {
  std::string name;  // an identifier, usable as a test name
  std::vector<testing_support::program_case> rows;
};

// A table is shown by its name in test listings.
inline void PrintTo(const table& shown, std::ostream* out) { *out << shown.name; }

// Every table, in a fixed order.
const std::vector<table>& tables();

}  // namespace checker_cases
