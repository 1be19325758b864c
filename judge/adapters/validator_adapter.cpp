// `judge validator`: an output validator of the problem package format, as
// DOMjudge, problemtools and BAPCtools run it.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "adapters.h"

namespace judge {
namespace {

// Wrong answers and wrong output format share 43, since the package format knows just accept and
// reject; a status other than 42 or 43 counts as a failure of the validator itself.
constexpr int accepted = 42, rejected = 43, judge_failed = 1, usage_error = 2;

constexpr const char* help =
    "usage: judge validator INPUT JUDGE_ANSWER FEEDBACK_DIR [FLAGS...] < TEAM_OUTPUT\n"
    "Judges the team's output, read from standard input, for the problem INPUT\n"
    "against JUDGE_ANSWER, as an output validator of the problem package format.\n"
    "  keep_lf  (a flag) judge the output as written; by default each LF not after\n"
    "           a CR becomes CR LF before the checker reads it. Other flags are\n"
    "           ignored.\n"
    "The verdict and its reason go to FEEDBACK_DIR/judgemessage.txt.\n"
    "Exit status: 42 accepted, 43 rejected (wrong answer or wrong output format),\n"
    "1 when the judges' files are at fault, 2 for a wrong command line.\n";

// The checker's conflict lines with LF line ends.
std::string conflict_lines(const std::string& checker_output) {
  std::string lines;
  for (char byte : checker_output) {
    // Every CR is dropped, so "3 7" CR LF "5 7" CR LF becomes "3 7" LF "5 7" LF; a CR standing
    // alone would vanish without leaving a line break.
    if (byte != '\r') lines += byte;
  }
  // Empty output stays empty, and a last line without its line end gets one.
  if (!lines.empty() && lines.back() != '\n') lines += '\n';
  return lines;
}

}  // namespace

int validator_command(const std::vector<std::string>& arguments) {
  if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
    std::cout << help;
    return 0;
  }
  if (arguments.size() < 3) {
    std::cerr << "usage: judge validator input_file judge_answer feedback_dir [flags] "
                 "< team_output (see --help)\n";
    return usage_error;
  }
  // The request's answer stays unset, which makes judge_for_adapter read the team's output from
  // standard input.
  adapter_request request;
  request.problem_input = arguments[0];
  request.reference = arguments[1];
  // Flags start behind the three file operands, and their order does not matter.
  for (std::size_t i = 3; i < arguments.size(); ++i) {
    if (arguments[i] == "keep_lf") request.ends = line_ends::as_written;
  }
  const std::filesystem::path message_file =
      std::filesystem::path(arguments[2]) / "judgemessage.txt";

  checker_outcome outcome = judge_for_adapter(request);
  std::string text = std::string(verdict_name(outcome.result)) + ": " + outcome.message + "\n";
  // For the other verdicts the text stays at its single line of verdict and reason.
  if (outcome.result == verdict::wrong_answer) text += conflict_lines(outcome.checker_output);
  std::ofstream message(message_file, std::ios::binary | std::ios::trunc);
  message << text;
  // Closing flushes the buffered text, so a full disk shows in the stream state tested next; a
  // file that could not be opened fails the same test.
  message.close();
  // A report that cannot be written overrides the verdict: even an accepted answer then ends with
  // status 1.
  if (!message) {
    std::cerr << "judge validator: cannot write " << message_file.string() << '\n';
    return judge_failed;
  }
  switch (outcome.result) {
    case verdict::accepted: return accepted;
    case verdict::wrong_answer:
    case verdict::presentation_error: return rejected;
    default: std::cerr << "judge validator: " << text; return judge_failed;
  }
}

}  // namespace judge
