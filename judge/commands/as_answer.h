// `judge as-answer -- PROGRAM [ARGUMENTS...]`: runs a program that writes the
// solver's layout (the chosen-set size, the listed names alone, the total)
// in the current directory, on its "korlane.in", and rewrites the
// "korlane.out" it wrote in the checker's answer layout (answer_from_listing
// in reference.h). So a variant of the solver can be judged as a
// contestant's program is: `judge run TESTSET -- judge as-answer -- VARIANT`.
//
// Exit status: the program's own when it exited with one other than 0; 1
// when it could not start, was killed or ran past 10 s, or when its output
// cannot be rewritten (which is said on standard error); 2 for a wrong
// command line; 0 when korlane.out holds the answer.
#pragma once

#include <string>
#include <vector>

namespace judge {

int as_answer_command(const std::vector<std::string>& arguments);

}  // namespace judge
