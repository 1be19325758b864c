// checker-explain over the checker's whole table of cases: the same exit
// statuses, the same standard output byte for byte, the same files left. Its
// reason line on standard error is its only difference (explain_test.cpp).
#include <gtest/gtest.h>

#include "checker_cases.h"

namespace {

class CheckerExplainCases : public ::testing::TestWithParam<checker_cases::table> {};

TEST_P(CheckerExplainCases, Rows) {
  testing_support::run_cases(CHECKER_EXPLAIN_BINARY, GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckerExplainCases, ::testing::ValuesIn(checker_cases::tables()),
                         [](const auto& test) { return test.param.name; });

}  // namespace
