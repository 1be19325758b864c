// `judge strength TESTSET [--fill DIR] [options]`: how well a test set
// rejects the plausible wrong solutions of mutants.h.
//
// Every mutant, and the solver itself as a control, is judged on every test
// as `judge run` judges a program (run.h), through `judge as-answer`. The
// report is a matrix of the verdict of each mutant on each test ("." for
// AC), the mutants no test rejects, and the tests that reject none. A mutant
// the checker cannot tell from a correct solution is shown but not counted.
// A test that rejects the solver itself is named, and its verdicts do not
// count: it rejects correct solutions as well.
//
// With --fill DIR, each mutant that survives both the test set and what DIR
// holds by then is given to `judge stress` (stress.h) with the seed S plus
// its place in the catalogue (from 0), and the shrunk test is written into
// DIR; then every mutant is judged once more on DIR's tests.
//
// Exit status: 0 when every mutant that can be rejected is rejected by some
// test (with --fill, of the test set or DIR), 1 when one is not, 2 for a
// wrong command line or a run that could not be made.
#pragma once

#include <string>
#include <vector>

namespace judge {

int strength_command(const std::vector<std::string>& arguments);

}  // namespace judge
