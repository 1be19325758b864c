// The reason line: why checker-explain ended its run, as it writes it on
// standard error and as the judging harness reads it back. Both sides link
// this one definition, so the protocol cannot drift between them.
//
// The line is "checker-reason" followed by fields "key=value" separated by
// single spaces, ended by LF. The fields, in the order they are written, each
// only when it holds something: cause, error, step, item, file, name (the
// file's name), line, text (a name or a malformed token), expected, found,
// count, sum, space ("yes" or "no"), and with once for each earlier employee
// that conflicts. A name (text) is written even when it is empty. In a value every byte outside 33..126, and '%' and '=', is
// written as '%' and two upper-case hexadecimal digits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reason_line {

// Why the run ended.
enum class cause : std::uint8_t {
  accepted,
  count,            // the counts differ
  unknown_name,     // a listed name that is not in the roster
  salary,           // a listed salary other than the roster's
  conflict,         // a listed employee conflicts with earlier ones
  answer_total,     // the answer's total differs from the sum
  reference_total,  // the reference's total differs from the sum
  incomplete_line,  // a line ends before its space or its salary
  file_ended,       // a file ends before a line it needs
  error_stop,       // a statement failed: the error stop line follows
  unknown,          // a cause this build does not know (read back only)
};

// What was being read.
enum class step : std::uint8_t {
  none,
  open,
  budget,
  roster_size,
  roster_line,
  pair,
  answer_count,
  listed_line,
  answer_total,
  reference_count,
  reference_line,
  reference_total,
  conflict_line,
  unknown,
};

// The file it was read from (or written to, for standard output).
enum class file : std::uint8_t {
  none,
  problem_input,
  answer,
  reference,
  standard_output,
  unknown,
};

struct reason {
  reason_line::cause cause = cause::unknown;
  std::uint16_t error = 0;  // of an error stop
  reason_line::step step = step::none;
  long item = 0;  // the roster line, listed line or reference line; 0: none
  reason_line::file file = file::none;
  std::string file_name;  // the name the checker opened it by
  long line = 0;          // the line of the file, 0 when unknown
  std::optional<std::string> text;  // the name or the malformed token, as read
  std::optional<long> expected;
  std::optional<long> found;
  std::optional<long> count;
  std::optional<long> sum;
  std::optional<bool> space_seen;  // an incomplete line had its space
  std::vector<std::string> with;   // the earlier employees that conflict
};

// The names the line gives them: "unknown-name", "roster-size",
// "problem-input".
std::string_view cause_name(cause which);
std::string_view step_name(step which);
std::string_view file_name(file which);

// The reason line of why, ended by LF.
std::string format(const reason& why);

// The reason of the last reason line in standard_error, if it has one that
// names a cause (a cause this build does not know reads as unknown). Other
// lines, fields without '=' and unknown keys are passed over.
std::optional<reason> parse(std::string_view standard_error);

}  // namespace reason_line
