// `judge cms`: a checker as CMS runs it, `./checker input correct_output
// user_output`, the score on standard output and the message on standard
// error.
#include <iostream>
#include <string>
#include <vector>

#include "adapters.h"
#include "printable.h"

namespace judge {
namespace {

constexpr const char* help =
    "usage: judge cms [--keep-lf] INPUT CORRECT_OUTPUT USER_OUTPUT\n"
    "Judges the contestant's USER_OUTPUT for the problem INPUT against the judges'\n"
    "CORRECT_OUTPUT, as CMS runs a task's checker.\n"
    "  --keep-lf  judge the output as written; by default each LF not after a CR\n"
    "             becomes CR LF before the checker reads it\n"
    "Standard output: the score, 1.0 or 0.0; standard error: one message line.\n"
    "Exit status 0 with a score; 1 when the judges' files are at fault or the command\n"
    "line is wrong, which CMS takes as a failed evaluation.\n";

}  // namespace

int cms_command(const std::vector<std::string>& arguments) {
  adapter_request request;
  std::vector<std::string> files;
  for (const std::string& argument : arguments) {
    if (argument == "--help" || argument == "-h") {
      std::cout << help;
      return 0;
    }
    if (argument == "--keep-lf") {
      request.ends = line_ends::as_written;
    } else {
      files.push_back(argument);
    }
  }
  if (files.size() != 3) {
    std::cerr << "usage: judge cms [--keep-lf] input correct_output user_output (see --help)\n";
    return 1;
  }
  request.problem_input = files[0];
  request.reference = files[1];
  request.answer = files[2];
  checker_outcome outcome = judge_for_adapter(request);
  // CMS refuses a message holding control bytes or bytes from 0x7F to 0xBF.
  switch (outcome.result) {
    case verdict::accepted:
      std::cout << "1.0\n";
      std::cerr << "translate:success\n";
      return 0;
    case verdict::wrong_answer:
    case verdict::presentation_error:
      std::cout << "0.0\n";
      std::cerr << "Output isn't correct: " << printable(outcome.message) << '\n';
      return 0;
    default: std::cerr << "judge error: " << printable(outcome.message) << '\n'; return 1;
  }
}

}  // namespace judge
