// The checker as a judging harness runs it: the real binary in a fresh
// directory holding the problem input, the answer and the reference answer,
// judged by its exit status, its standard output and the files it leaves
// (none: it only reads). The rows are in checker_cases.h.
#include <gtest/gtest.h>

#include "checker_cases.h"

namespace {

class Checker : public ::testing::TestWithParam<checker_cases::table> {};

TEST_P(Checker, Rows) { testing_support::run_cases(CHECKER_BINARY, GetParam().rows); }

INSTANTIATE_TEST_SUITE_P(Cases, Checker, ::testing::ValuesIn(checker_cases::tables()),
                         [](const auto& test) { return test.param.name; });

}  // namespace
