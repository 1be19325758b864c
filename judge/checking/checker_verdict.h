// The verdict of one checker run, decided from the reason the checker gave.
//
// Who is at fault follows the file the checker was reading when it decided:
// - the answer: WA for a rejection (a count, a name, a salary, a conflict, a
//   total, a listed line without its salary, an answer that ends early),
//   PE for an error stop (a malformed number, no answer file);
// - the reference's total differing from the listed salaries' sum: WA, as
//   the answer's sum is then not the reference's;
// - the problem input or the reference answer otherwise (a malformed number,
//   a roster line without its salary, a missing file, counts beyond the
//   checker's tables), or standard output: JE, never the contestant's.
// A reason that does not match the checker's exit status and error stop line
// is JE too: the two come from the same run and must agree.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reason_line.h"
#include "verdict.h"

namespace judge {

// Why the checker ended its run, as checker-explain writes it on standard
// error (its reason line, checker/reason_line.h).
using checker_reason = reason_line::reason;

// The facts of a checker run beside its reason.
struct checker_run_facts {
  int exit_status = -1;              // the run exited with it
  std::string_view standard_output;  // conflict lines, an error stop line
  bool answer_placed = false;        // an answer file was laid out
  bool answer_has_lone_line_feeds = false;
  // The bytes of the checker's file of that name, as it read them; none
  // when they cannot be had. Reports quote a line of it.
  std::function<std::optional<std::string>(const std::string& name)> file_bytes;
};

struct decided_verdict {
  verdict result = verdict::judge_error;
  std::string message;  // one line for a report
};

decided_verdict decide_verdict(const checker_reason& reason, const checker_run_facts& facts);

// The hint added to a rejection of an answer whose lines end with LF alone.
inline constexpr std::string_view lone_line_feed_hint =
    "; hint: the answer's lines end with LF alone, the checker reads CR LF";

}  // namespace judge
