/*
 * Runs the given program in the current directory under wall and CPU limits, then reads korlane.in
 * and the korlane.out the program left and has answer_from_listing build the answer from both. The
 * result is held in memory until it is complete, so korlane.out is opened for writing only after
 * each earlier step succeeded. A failure returns at once, with a message or with the program's own
 * status.
 */
#include "as_answer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "process.h"
#include "reference.h"
#include "test_set.h"

namespace judge {
namespace {

// The variants are the package's own and quick; a run of one must still end.
constexpr double program_seconds = 10;

int fail(const std::string& message) {
  std::cerr << "judge as-answer: " << message << '\n';
  return 1;
}

}  // namespace

int as_answer_command(const std::vector<std::string>& arguments) {
  if (arguments.size() < 2 || arguments[0] != "--") {
    std::cerr << "usage: judge as-answer -- PROGRAM [ARGUMENTS...]\n";
    return arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h") ? 0 : 2;
  }
  std::vector<std::string> program(arguments.begin() + 1, arguments.end());
  process_limits limits;
  limits.wall = seconds_limit(program_seconds);
  limits.cpu = seconds_limit(program_seconds);
  process_result run = run_process(program, ".", limits);
  // The program's own failure status goes to the caller unchanged, with no message added.
  if (run.ending == process_ending::exited && run.exit_status != 0) return run.exit_status;
  if (run.ending != process_ending::exited) {
    return fail(run.ending == process_ending::failed_to_start
                    ? "cannot start " + program[0] + ": " + run.start_failure->message
                    : program[0] + " did not end normally");
  }
  expected<std::string> input = read_test_file("korlane.in");
  if (!input) return fail(describe(input.error()));
  expected<std::string> output = read_test_file("korlane.out");
  if (!output) return fail(describe(output.error()));
  expected<std::string> answer = answer_from_listing(*input, *output);
  if (!answer) return fail(describe(answer.error()));
  // Without O_CREAT the file must still exist; O_TRUNC drops the old listing, which is already
  // held in output.
  int out = ::open("korlane.out", O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  bool written = out >= 0 && ::write(out, answer->data(), answer->size()) ==
                                 static_cast<ssize_t>(answer->size());
  // close stands left of &&, so the descriptor is released even when the write failed.
  if (out >= 0) written = ::close(out) == 0 && written;
  if (!written) return fail(std::string("cannot rewrite korlane.out: ") + std::strerror(errno));
  return 0;
}

}  // namespace judge
