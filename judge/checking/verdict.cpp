/*
 * Turns a verdict into its short report code; a value outside the enumeration matches no case and
 * comes out as JE.
 */
#include "verdict.h"

namespace judge {

std::string_view verdict_name(verdict value) {
  switch (value) {
    case verdict::accepted: return "AC";
    case verdict::wrong_answer: return "WA";
    case verdict::presentation_error: return "PE";
    case verdict::time_limit: return "TLE";
    case verdict::memory_limit: return "MLE";
    case verdict::runtime_error: return "RTE";
    case verdict::judge_error: return "JE";
  }
  return "JE";
}

}  // namespace judge
