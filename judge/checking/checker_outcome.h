// What one run of the checker gave: the verdict with its message, and the
// reason line on its standard error read back. Its standard output is read
// by checker_output.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "checker_verdict.h"
#include "verdict.h"

namespace judge {

struct checker_outcome {
  verdict result = verdict::judge_error;  // AC, WA, PE or JE
  std::string message;                    // one line for a report
  std::string checker_output;             // the checker's standard output
  int exit_status = -1;                   // of the first checker run
  std::string cause;  // the cause of the checker's reason (checker_verdict.h), when it gave one
};

// The reason in a checker's standard error: its last reason line, if it has
// one that names a cause.
std::optional<checker_reason> parse_checker_reason(std::string_view standard_error);

}  // namespace judge
