// What one run of the checker gave, and how its output reads: the verdict
// with its message, the reason line on its standard error, the error stop
// line and the conflict lines on its standard output.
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
};

// The reason in a checker's standard error: its last reason line, if it has
// one that names a cause.
std::optional<checker_reason> parse_checker_reason(std::string_view standard_error);

// The error number of an error stop line at the end of output, if there is
// one ("Runtime error 106 at 1A2B:0031." gives 106).
std::optional<int> error_stop_number(std::string_view output);

// The last line of output without its line end.
std::string last_line(std::string_view output);

// The conflict lines "3 7" CR LF "5 7" CR LF as "3 7, 5 7".
std::string join_lines(std::string_view output);

}  // namespace judge
