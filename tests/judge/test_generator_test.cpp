// The generator and the problem parts it makes: tokens read back as their
// value, every family gives lint-clean problems within its limits, and a
// seed gives the same problem every time.
#include "test_generator.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "number_token.h"
#include "roster_problem.h"
#include "shrinker.h"

namespace {

using judge::token_style;

// The text and the value are checked apart, so a style that is ignored still fails although its
// text would read back. The INT32_MIN rows matter because the magnitude 2147483648 does not fit in
// an int32_t: writing the sign and then negating in 32 bits would overflow.
TEST(NumberToken, EveryStyleReadsBackAsItsValue) {
  struct row {
    std::int32_t value;
    token_style style;
    const char* text;
  };
  const row rows[] = {
      {12, token_style::decimal, "12"},          {-5, token_style::decimal, "-5"},
      {12, token_style::plus_sign, "+12"},       {-12, token_style::plus_sign, "-12"},
      {255, token_style::hexadecimal, "$FF"},    {-16, token_style::hexadecimal, "-$10"},
      {0, token_style::hexadecimal, "$0"},       {7, token_style::leading_zeros, "007"},
      {-7, token_style::leading_zeros, "-007"},  {INT32_MIN, token_style::hexadecimal, "-$80000000"},
      {INT32_MIN, token_style::decimal, "-2147483648"},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.text);
    std::string text = judge::token_text({test.value, test.style});
    EXPECT_EQ(text, test.text);
    EXPECT_EQ(dos::parse_number_token(text), test.value);
  }
}

// One generator runs through the families in turn, so what a later family yields here depends on
// the draws before it. Comparing bytes with bytes shows that parsing loses nothing that render
// writes, number styles included.
TEST(RosterProblem, RenderedBytesParseBackToTheSameBytes) {
  judge::seeded_random random(7);
  for (const judge::test_family& family : judge::test_families()) {
    SCOPED_TRACE(std::string(family.name));
    std::string bytes = judge::render(judge::generate_problem(family, random, 100));
    judge::parsed_problem parsed = judge::parse_roster_problem(bytes);
    ASSERT_TRUE(parsed.valid);
    EXPECT_EQ(judge::render(parsed.problem), bytes);
  }
  // Two near misses: the first is complete but ends its lines with LF alone, the second has CR LF
  // but an employee without a salary.
  EXPECT_FALSE(judge::parse_roster_problem("60\n1\nAnn 10\n0 0\n").valid);
  EXPECT_FALSE(judge::parse_roster_problem("60\r\n1\r\nAnn\r\n0 0\r\n").valid);
}

TEST(TestGenerator, EveryFamilyGivesLintCleanProblemsWithinItsLimits) {
  for (const judge::test_family& family : judge::test_families()) {
    for (int most : {1, 3, 100}) {
      for (std::uint64_t seed = 0; seed < 40; ++seed) {
        SCOPED_TRACE(std::string(family.name) + ", most " + std::to_string(most) + ", seed " +
                     std::to_string(seed));
        // A fresh generator for each round keeps a failure repeatable from the family, limit and
        // seed in the trace alone.
        judge::seeded_random random(seed);
        judge::roster_problem problem = judge::generate_problem(family, random, most);
        ASSERT_TRUE(judge::lint_clean(problem)) << judge::render(problem);
        EXPECT_LE(problem.roster.size(), static_cast<std::size_t>(most));
        std::set<std::pair<std::int32_t, std::int32_t>> pairs;
        for (const judge::conflict_pair& pair : problem.pairs) {
          // No pair twice and none of an employee with itself: the solver's
          // answer is then conflict-free.
          EXPECT_NE(pair.first.value, pair.second.value);
          // std::minmax puts the smaller number first, so 3 5 and 5 3 become the same key and the
          // second insert reports false.
          EXPECT_TRUE(pairs.insert(std::minmax(pair.first.value, pair.second.value)).second);
        }
        for (const judge::roster_employee& employee : problem.roster)
          EXPECT_LT(employee.salary.value, 2000);
      }
    }
  }
}

TEST(TestGenerator, TheMaximalFamilyFillsTheTables) {
  judge::seeded_random random(1);
  judge::roster_problem problem =
      judge::generate_problem(*judge::find_family("maximal"), random, 100);
  // These are exact sizes, where the family test above checks upper bounds.
  EXPECT_EQ(problem.roster.size(), 100u);
  EXPECT_EQ(problem.pairs.size(), 99u);
  for (const judge::roster_employee& employee : problem.roster) EXPECT_EQ(employee.name.size(), 50u);
}

TEST(TestGenerator, ASeedGivesTheSameProblemAndAnotherSeedAnother) {
  for (const judge::test_family& family : judge::test_families()) {
    SCOPED_TRACE(std::string(family.name));
    // The generators are made anew for each family, so first and second start level and a family
    // that draws more or less cannot shift the next one.
    judge::seeded_random first(42), second(42), other(43);
    std::string made = judge::render(judge::generate_problem(family, first, 100));
    EXPECT_EQ(made, judge::render(judge::generate_problem(family, second, 100)));
    EXPECT_NE(made, judge::render(judge::generate_problem(family, other, 100)));
  }
  // The second argument must count, and so must the order: a plain sum would give 3 for both (1,
  // 2) and (2, 1).
  EXPECT_NE(judge::derived_seed(1, 1), judge::derived_seed(1, 2));
  EXPECT_NE(judge::derived_seed(1, 2), judge::derived_seed(2, 1));
}

TEST(TestGenerator, TheFittedBudgetIsMetExactlyAfterAListedName) {
  struct row {
    const char* name;
    std::vector<std::int32_t> listed;
    std::set<std::int32_t> budgets;  // the budgets it may give
  };
  // The budgets are running sums of the listed salaries that stop before the last name, unless
  // there is just one: 1, 2, 4 gives 1 or 1 + 2 = 3 but not 7, and -3, 5, 9 gives -3 or 2 but not
  // 11.
  const row rows[] = {
      {"one name", {7}, {7}},
      {"names that leave one unlisted", {1, 2, 4}, {1, 3}},
      {"a negative salary", {-3, 5, 9}, {-3, 2}},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
      judge::seeded_random random(seed);
      judge::roster_problem problem;
      judge::fit_budget(problem, test.listed, random);
      EXPECT_TRUE(test.budgets.count(problem.budget.value)) << problem.budget.value;
    }
  }
}

}  // namespace
