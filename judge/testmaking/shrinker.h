// Shrinking a failing problem input to a small one that still fails.
//
// The shrinker knows nothing of why the input fails: it is driven by one
// question, asked of each smaller candidate, whether the program under test
// is still rejected the same way. A candidate is asked about only when it is
// still a valid problem input: lint-clean (lint.h). The first candidate that
// still fails is taken, and the steps start over from it; shrinking ends when
// no step gives a candidate that fails, or when the caller says to stop.
//
// The steps, in order:
// 1. fewer employees: remove runs of employees, half the roster at first,
//    then smaller runs down to one; their pairs go with them and the pairs
//    of later employees are renumbered;
// 2. fewer pairs: the same with the pair lines;
// 3. shorter names: each name cut to its first byte, to half its length, to
//    one byte less, without its first byte, or replaced by a one-letter
//    name "a" to "z";
// 4. smaller numbers: all of them halved at once, or every salary and the
//    budget lowered by the least salary; then each salary and the budget
//    alone tried as 0, 1, half its value and one closer to 0;
// 5. plainer bytes: each token written as a plain decimal, the byte 26 at
//    the end dropped, each name byte that is not a lower-case letter
//    replaced by one.
#pragma once

#include <functional>

#include "roster_problem.h"

namespace judge {

// Whether the candidate still fails the same way; worker is the number,
// from 0, of the thread asking, so that each thread can judge in places of
// its own.
using still_fails = std::function<bool(const roster_problem& candidate, unsigned worker)>;

struct shrink_result {
  roster_problem problem;  // the smallest failing input found
  int candidates_tried = 0;
  int candidates_taken = 0;
  bool stopped = false;  // stop ended it before no step gave a failing candidate
};

// Shrinks failing, which must itself fail, by the steps above. The
// candidates of a step are asked about jobs at once, from as many threads,
// and the first of them in order that still fails is taken: the result is
// the same for any number of jobs. stop, when given, is asked before each
// round of candidates; true ends the shrinking where it is.
shrink_result shrink_problem(roster_problem failing, const still_fails& fails,
                             const std::function<bool()>& stop = {}, unsigned jobs = 1);

// Whether problem is lint-clean.
bool lint_clean(const roster_problem& problem);

}  // namespace judge
