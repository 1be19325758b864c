// The verdicts of the harness: what it says of one test.
//
// AC, WA and PE come from the checker's judgement of an answer; TLE, MLE and
// RTE from how the program under test ended; JE means the judges' side (the
// test set, the checker, the harness) failed, never the contestant.
#pragma once

#include <string_view>

namespace judge {

enum class verdict {
  accepted,            // AC
  wrong_answer,        // WA
  presentation_error,  // PE
  time_limit,          // TLE
  memory_limit,        // MLE
  runtime_error,       // RTE
  judge_error          // JE
};

// "AC", "WA", "PE", "TLE", "MLE", "RTE" or "JE".
std::string_view verdict_name(verdict value);

}  // namespace judge
