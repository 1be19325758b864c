// Problem inputs made at random, family by family, for `judge generate` and
// `judge stress`. The same seed gives the same problem on every machine: the
// random numbers come from a generator of our own (splitmix64) and are turned
// into ranges by our own arithmetic, never by a library distribution.
//
// Every problem made is meant to be lint-clean (lint.h): CR LF line ends, a
// roster of 1 to 100, names without space, CR, LF or byte 26 and distinct in
// their first 15 bytes, salaries from -32768 to 32767, at most 99 pairs of
// employee numbers, "0 0" last. It also stays where the solver's answer is
// correct and its reference can be made (reference.h): no pair given twice,
// no pair of an employee with itself, and every salary below 2000, the
// solver's salary marker.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "roster_problem.h"

namespace judge {

// A stream of random numbers fixed by its seed.
class seeded_random {
 public:
  explicit seeded_random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  // A number from low to high, both included; low <= high.
  std::int64_t between(std::int64_t low, std::int64_t high);
  // True with the chance of one in out_of.
  bool one_in(std::int64_t out_of) { return between(1, out_of) == 1; }

 private:
  std::uint64_t state_;
};

// The seed of the n-th draw made from seed: draws of one seed do not share
// their streams.
std::uint64_t derived_seed(std::uint64_t seed, std::uint64_t n);

// A kind of problem that separates correct solutions from wrong ones.
struct test_family {
  std::string_view name;
  std::string_view description;  // one line for --list-families
  // The budget is set afterwards from the solver's listing (fit_budget).
  bool budget_from_listing = false;
};

std::span<const test_family> test_families();

// The family of that name, if there is one.
const test_family* find_family(std::string_view name);

// A problem of family with at most most_employees employees (1 to 100);
// families that are large by nature take the most they may.
roster_problem generate_problem(const test_family& family, seeded_random& random,
                                int most_employees);

// Sets the budget so that the solver's running total meets it exactly after
// one of the names it lists: listed_salaries are the salaries of its listing,
// in order, under a budget that lists every eligible employee.
void fit_budget(roster_problem& problem, const std::vector<std::int32_t>& listed_salaries,
                seeded_random& random);

}  // namespace judge
