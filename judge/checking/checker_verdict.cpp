#include "checker_verdict.h"

#include <cstdint>

#include "checker_output.h"
#include "error_number.h"
#include "printable.h"
#include "text_lines.h"
#include "verdict_status.h"

namespace judge {
namespace {

using reason_line::cause;
using reason_line::file;
using reason_line::step;

// What a report shows of a file's line: at most this many bytes.
constexpr std::size_t quoted_bytes = 40;

// The line of bytes with that number, its lines ended by CR as the checker
// reads them (an LF right behind a CR belongs to the line end), quoted for a
// report and cut after quoted_bytes; empty when there is no such line.
std::string quoted_line(const std::optional<std::string>& bytes, long number) {
  if (!bytes || number < 1) return {};
  std::vector<std::string_view> lines = dos::split_lines(*bytes);
  if (static_cast<std::size_t>(number) > lines.size()) return {};
  std::string_view text = lines[static_cast<std::size_t>(number) - 1];
  bool cut = text.size() > quoted_bytes;
  if (cut) text = text.substr(0, quoted_bytes);
  return "\"" + printable(text) + (cut ? "...\"" : "\"");
}

std::string file_words(const checker_reason& reason) {
  if (reason.file == file::problem_input) return "problem input";
  if (reason.file == file::standard_output) return "standard output";
  return std::string(reason_line::file_name(reason.file));
}

// "answer line 3: " or "" when the line is unknown.
std::string where(const checker_reason& reason) {
  if (reason.line < 1) return "";
  return file_words(reason) + " line " + std::to_string(reason.line) + ": ";
}

std::string number(const std::optional<long>& value) {
  return value ? std::to_string(*value) : std::string("?");
}

// "Ann", "Ann and Bob", "Ann, Bob and Cy".
std::string names_list(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += printable(names[i]);
  }
  return text;
}

// What the step was to read, for "where the ... should be".
std::string step_words(const checker_reason& reason) {
  std::string item = std::to_string(reason.item);
  if (reason.step == step::budget) return "the budget";
  if (reason.step == step::roster_size) return "the roster size";
  if (reason.step == step::roster_line) return "the salary of roster line " + item;
  if (reason.step == step::pair) return "a conflict pair";
  if (reason.step == step::answer_count || reason.step == step::reference_count) return "the count";
  if (reason.step == step::listed_line) return "the salary of listed line " + item;
  if (reason.step == step::answer_total || reason.step == step::reference_total) return "the total";
  if (reason.step == step::reference_line) return "reference line " + item;
  return std::string(reason_line::step_name(reason.step));
}

// A listed or roster line that lacks its salary, or a file that ends before it.
std::string describe_short_line(const checker_reason& reason, const checker_run_facts& facts) {
  bool roster = reason.step == step::roster_line;
  std::string what = std::string(roster ? "roster line " : "listed line ") +
                     std::to_string(reason.item) + " of " + number(reason.expected);
  if (reason.cause == cause::file_ended) return "the " + file_words(reason) + " ends before " + what;
  std::string quoted =
      quoted_line(facts.file_bytes ? facts.file_bytes(reason.file_name) : std::nullopt, reason.line);
  std::string text = where(reason) + what + " has no " +
                     (reason.space_seen.value_or(false) ? "salary after the space" : "space and salary") +
                     (quoted.empty() ? "" : ": " + quoted);
  // A line of one number where a name should be is most often the total,
  // met early because fewer lines are listed than the count says.
  std::string_view line = quoted.size() > 2 ? std::string_view(quoted).substr(1, quoted.size() - 2)
                                            : std::string_view();
  bool one_number = !line.empty() && line.find_first_not_of("-+0123456789") == line.npos;
  if (!roster && one_number) text += " (fewer listed lines than the count?)";
  return text;
}

std::string describe_error_stop(const checker_reason& reason, const checker_run_facts& facts) {
  std::string stop_line = " (" + last_line(facts.standard_output) + ")";
  if (reason.step == step::open) {
    if (reason.file == file::answer && !facts.answer_placed)
      return "no answer file written" + stop_line;
    return "cannot open the " + file_words(reason) + " " + printable(reason.file_name) + ": " +
           std::string(dos::error_meaning(reason.error)) + stop_line;
  }
  if (reason.file == file::standard_output) {
    return "the checker cannot write its conflict lines: " +
           std::string(dos::error_meaning(reason.error)) + stop_line;
  }
  if (reason.error == 106) {
    return where(reason) + "malformed number \"" + printable(reason.text.value_or("")) + "\" where " +
           step_words(reason) + " should be" + stop_line;
  }
  if (reason.error == 201 && reason.step == step::roster_size) {
    return where(reason) + "the roster size " + number(reason.found) +
           " is beyond the checker's 100 employees" + stop_line;
  }
  if (reason.error == 201 && reason.step == step::answer_count) {
    return "the answer and the reference both list " + number(reason.found) +
           " lines, beyond the checker's 100" + stop_line;
  }
  return where(reason) + std::string(dos::error_meaning(reason.error)) + " while reading " +
         step_words(reason) + stop_line;
}

std::string describe_rejection(const checker_reason& reason, const checker_run_facts& facts) {
  const cause cause_met = reason.cause;
  if (cause_met == cause::count) {
    return "count: the answer lists " + number(reason.found) + ", the reference " +
           number(reason.expected);
  }
  if (cause_met == cause::unknown_name)
    return where(reason) + printable(reason.text.value_or("")) + " is not in the roster";
  if (cause_met == cause::salary) {
    return where(reason) + "salary of " + printable(reason.text.value_or("")) + " is " + number(reason.found) +
           ", the roster says " + number(reason.expected);
  }
  if (cause_met == cause::conflict) {
    return where(reason) + printable(reason.text.value_or("")) + " conflicts with " + names_list(reason.with) +
           "; conflict lines: " + join_lines(facts.standard_output);
  }
  if (cause_met == cause::answer_total) {
    return "total: the answer says " + number(reason.found) + ", the listed salaries sum to " +
           number(reason.expected);
  }
  if (cause_met == cause::reference_total) {
    return "the reference's total " + number(reason.found) + " differs from the sum " +
           number(reason.expected);
  }
  return describe_short_line(reason, facts);
}

bool is_rejection(cause cause_met) {
  switch (cause_met) {
    case cause::count:
    case cause::unknown_name:
    case cause::salary:
    case cause::conflict:
    case cause::answer_total:
    case cause::reference_total:
    case cause::incomplete_line:
    case cause::file_ended: return true;
    case cause::accepted:
    case cause::error_stop:
    case cause::unknown: return false;
  }
  return false;
}

// Whether the reason is the one the exit status and the output show.
bool agrees(const checker_reason& reason, const checker_run_facts& facts) {
  std::optional<int> stop = error_stop_number(facts.standard_output);
  if (reason.cause == cause::error_stop) return stop && *stop == reason.error % 1000;
  if (stop) return false;
  if (reason.cause == cause::accepted) return facts.exit_status == checker::accepted;
  return is_rejection(reason.cause) && facts.exit_status == checker::rejected;
}

bool judges_file(const checker_reason& reason) {
  return reason.file == file::problem_input || reason.file == file::reference ||
         reason.file == file::standard_output;
}

}  // namespace

decided_verdict decide_verdict(const checker_reason& reason, const checker_run_facts& facts) {
  decided_verdict decided;
  if (!agrees(reason, facts)) {
    decided.message = "the checker's reason (" + std::string(reason_line::cause_name(reason.cause)) +
                      ") does not match its exit status " + std::to_string(facts.exit_status);
    return decided;
  }
  if (reason.cause == cause::accepted) {
    decided.result = verdict::accepted;
    decided.message = "accepted";
    return decided;
  }
  bool error_stop = reason.cause == cause::error_stop;
  std::string text =
      error_stop ? describe_error_stop(reason, facts) : describe_rejection(reason, facts);
  // A rejection on the problem input is a roster line's fault. Both counts
  // beyond the chosen-list: the reference's count is the judges' too.
  bool judges = error_stop
                    ? judges_file(reason) || (reason.step == step::answer_count && reason.error == 201)
                    : reason.file == file::problem_input;
  if (judges) {
    decided.result = verdict::judge_error;
    decided.message = "the judges' files: " + text;
    return decided;
  }
  decided.result = error_stop ? verdict::presentation_error : verdict::wrong_answer;
  decided.message = text;
  if (facts.answer_has_lone_line_feeds) decided.message += lone_line_feed_hint;
  return decided;
}

}  // namespace judge
