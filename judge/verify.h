// `judge verify`: every submission of a problem judged over its whole test
// set, each against the verdict it is expected to get.
//
//   judge verify PROBLEM [options]
//
// A problem directory is laid out as the problem package format lays it out,
// and is what `judge export --submissions` takes:
//
//   data/sample/<n>.in, <n>.ans   optional: sample tests, judged first
//   data/secret/<n>.in, <n>.ans   the tests, judged after the samples
//   submissions/accepted/             each must get AC on every test
//   submissions/wrong_answer/         each must get WA (or PE)
//   submissions/time_limit_exceeded/  each must get TLE
//   submissions/run_time_error/       each must get RTE (or MLE)
//
// Each data directory is a test set as `judge run` reads it (test_set.h).
// submissions/ holds those four folders and nothing else, as for `judge
// export`; a folder inside one of them is not judged (a warning says so).
// Every file in a submission directory whose name does not start with "." is
// one submission:
//
//   NAME.c            compiled with  gcc -O2 -o PROGRAM NAME.c -lm
//   NAME.cpp, NAME.cc compiled with  g++ -O2 -std=c++20 -o PROGRAM NAME.cpp
//   NAME.py           run as         python3 NAME.py
//   anything else     run as it is: an executable program, or a script
//                     whose first line is "#!"
//
// Each submission is judged on every test in this process as `judge run`
// judges a program (run.h), with the options of `judge run` that say how a
// program runs: the limits, -j, --keep-lf and --checker. It runs as the
// exported package runs it in every judging system: the problem input on
// standard input, the answer on standard output. --files runs it in file
// mode instead (korlane.in, korlane.out), for a problem judged only so. Its verdict is the verdict of its
// first test, samples first, that is not AC, and AC when every test is AC; a
// source that does not compile gets CE. The report is a table of submission,
// expected verdict, verdict got, slowest CPU time and the first test that was
// not AC, then the proposed time limit: twice the slowest CPU time of any
// accepted submission on any test, rounded up to the next tenth of a second.
//
// Exit status: 0 when every submission got its expected verdict, 1 when one
// did not, 2 when the problem could not be verified at all (a wrong command
// line, no tests in data/secret, no submission, something else in
// submissions/, no checker), 130 when it was
// stopped by a signal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "problem_layout.h"

namespace judge {

int verify_command(const std::vector<std::string>& arguments);

// The proposed time limit in tenths of a second for a slowest accepted CPU
// time: twice it, rounded up to the next tenth, and at least one tenth.
long proposed_time_limit_tenths(double slowest_accepted_seconds);

}  // namespace judge
