// The shrinker alone, driven by questions that need no program: known
// failing inputs shrink to known minimal ones, whatever the number of jobs,
// and only lint-clean candidates are ever asked about.
#include "shrinker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "crlf_lines.h"
#include "roster_problem.h"

namespace {

using judge::roster_problem;
using testing_support::crlf;

// A bad parse is only recorded by EXPECT_TRUE, since ASSERT_TRUE cannot be used in a function that
// returns a value; the caller goes on with whatever problem was parsed.
roster_problem parsed(const std::string& bytes) {
  judge::parsed_problem problem = judge::parse_roster_problem(bytes);
  EXPECT_TRUE(problem.valid) << bytes;
  return problem.problem;
}

// Six employees, mixed tokens, long names, the byte 26 at the end.
const std::string large_input =
    crlf({"+1000", "6", "Maximilian-Rosenthal 40", "Birch $19", "CEDAR 0025", "Elm -60", "Ash 10",
          "Fir\tTree 30", "1 2", "2 5", "3 $4", "4 6", "0 0"}) +
    "\x1a";

// Holds for large_input at its first pair, 1 2: the salaries 40 and $19, hexadecimal for 25, are
// both above 10. The smallest that still pass are 11 and 11, as in the expected result.
bool has_pair_of_expensive(const roster_problem& problem) {
  for (const judge::conflict_pair& pair : problem.pairs) {
    // Pairs number employees from 1, the roster from 0. Nothing checks the range here, so a pair
    // must name employees that exist.
    const auto& a = problem.roster[static_cast<std::size_t>(pair.first.value) - 1];
    const auto& b = problem.roster[static_cast<std::size_t>(pair.second.value) - 1];
    if (a.salary.value > 10 && b.salary.value > 10) return true;
  }
  return false;
}

TEST(Shrinker, KnownFailingInputsShrinkToKnownMinimalOnes) {
  struct row {
    const char* name;
    std::function<bool(const roster_problem&)> fails;
    // The whole rendered text, compared byte for byte, line ends and end mark included.
    std::string minimal;
  };
  const row rows[] = {
      {"a conflict between two salaries above 10", has_pair_of_expensive,
       crlf({"0", "2", "a 11", "b 11", "1 2", "0 0"})},
      {"a name longer than 15 bytes",
       [](const roster_problem& p) {
         // Sixteen bytes is the shortest name that still fails, so the 20 bytes of
         // Maximilian-Rosenthal end as the 16 of maximilianarosen.
         for (const auto& employee : p.roster)
           if (employee.name.size() > 15) return true;
         return false;
       },
       crlf({"0", "1", "maximilianarosen 0", "0 0"})},
      {"a negative salary",
       [](const roster_problem& p) {
         for (const auto& employee : p.roster)
           if (employee.salary.value < 0) return true;
         return false;
       },
       crlf({"0", "1", "a -1", "0 0"})},
      {"the byte 26 at the end", [](const roster_problem& p) { return p.end_mark; },
       crlf({"0", "1", "a 0", "0 0"}) + "\x1a"},
      {"a salary written in hexadecimal",
       [](const roster_problem& p) {
         // Asks for the way the number is written, not its value: $19 can fall to $0 but must keep
         // its dollar sign.
         for (const auto& employee : p.roster)
           if (employee.salary.style == judge::token_style::hexadecimal) return true;
         return false;
       },
       crlf({"0", "1", "a $0", "0 0"})},
      {"a name with a tab",
       [](const roster_problem& p) {
         for (const auto& employee : p.roster)
           if (employee.name.find('\t') != std::string::npos) return true;
         return false;
       },
       crlf({"0", "1", "\t 0", "0 0"})},
      {"a budget above every salary of two or more employees",
       [](const roster_problem& p) {
         // Without this, an empty roster would pass the loop and the input would shrink below two
         // employees. With two salaries of 0, the smallest budget strictly above them is 1.
         if (p.roster.size() < 2) return false;
         for (const auto& employee : p.roster)
           if (employee.salary.value >= p.budget.value) return false;
         return true;
       },
       crlf({"1", "2", "a 0", "b 0", "0 0"})},
  };
  for (const row& test : rows) {
    // Both job counts must give the same bytes, so the result may not depend on which candidate is
    // answered first.
    for (unsigned jobs : {1u, 4u}) {
      SCOPED_TRACE(std::string(test.name) + ", jobs " + std::to_string(jobs));
      roster_problem start = parsed(large_input);
      ASSERT_TRUE(test.fails(start));
      // Atomic because with 4 jobs the question may be asked from several threads at once.
      std::atomic<int> invalid_asked{0};
      judge::shrink_result result = judge::shrink_problem(
          start,
          [&](const roster_problem& candidate, unsigned) {
            if (!judge::lint_clean(candidate)) ++invalid_asked;
            return test.fails(candidate);
          },
          {}, jobs);
      EXPECT_EQ(judge::render(result.problem), test.minimal);
      EXPECT_EQ(invalid_asked.load(), 0);
      EXPECT_GT(result.candidates_taken, 0);
    }
  }
}

// Every candidate is said to fail, so each one asked is also taken: the stop after the third
// answer leaves both counts at 3. The roster must already be below its six employees by then.
TEST(Shrinker, StopsWhenToldAndKeepsTheLastFailingInput) {
  roster_problem start = parsed(large_input);
  int asked = 0;
  judge::shrink_result result = judge::shrink_problem(
      start, [&](const roster_problem&, unsigned) { return ++asked, true; },
      [&] { return asked >= 3; });
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(result.candidates_taken, 3);
  EXPECT_TRUE(judge::lint_clean(result.problem));
  EXPECT_LT(result.problem.roster.size(), start.roster.size());
}

TEST(Shrinker, AnInputNoCandidateFailsStaysAsItIs) {
  roster_problem start = parsed(large_input);
  judge::shrink_result result =
      judge::shrink_problem(start, [](const roster_problem&, unsigned) { return false; });
  // Equal bytes also show that parsing and rendering keep spellings such as +1000 and 0025.
  EXPECT_EQ(judge::render(result.problem), large_input);
  EXPECT_EQ(result.candidates_taken, 0);
  // Shows that the input stayed the same because candidates were refused, not because none was
  // tried.
  EXPECT_GT(result.candidates_tried, 0);
}

}  // namespace
