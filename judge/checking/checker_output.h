// What the checker writes to standard output, read back: its conflict lines
// and, after a failure, the error stop line. The verdict is decided from it
// (checker_verdict.h); the runs that capture it are in checker_run.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace judge {

// The error number of an error stop line at the end of output, if there is
// one ("Runtime error 106 at 1A2B:0031." gives 106).
std::optional<int> error_stop_number(std::string_view output);

// The last line of output without its line end.
std::string last_line(std::string_view output);

// The conflict lines "3 7" CR LF "5 7" CR LF as "3 7, 5 7".
std::string join_lines(std::string_view output);

}  // namespace judge
