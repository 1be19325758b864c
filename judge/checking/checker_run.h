// Judging one answer with the real checker.
//
// The checker reads fixed names in its current directory: the problem input
// "KORLANE.IN", the answer "KORLANE.OUT" and the reference answer
// "KORLANE<n>.OUT" for its first argument n. run_checker lays the three files
// out under these names in its workspace (checker_workspace.h), starts the
// checker there with the test number, and maps what it did to a verdict.
//
// The judges' files come as bytes read as test files are (test_set.h); the
// contestant's answer as bytes or as a file that must be a regular file (no
// symbolic link, no device or pipe, which is never waited on). An answer
// that is missing or no regular file is the contestant's: PE. A judges' file
// that cannot be read or placed is JE.
//
// The checker run by default, checker-explain, tells on standard error why
// it ended its run (checker/reasons.h); the verdict and its message follow
// from that reason (checker_verdict.h). A checker that gives no reason is
// judged as the plain checker always was:
//
// - exit status 5 and no error stop line: AC;
// - exit status 2 and no error stop line: WA; its standard output, the
//   conflict lines, is kept;
// - an error stop (standard output ends with the line
//   "Runtime error NNN at XXXX:XXXX."), whatever the status: the checker
//   could not read one of its files. It is run once more in the same
//   directory with an empty answer file. An empty answer reads as the count 0
//   and the total 0, so the second run reads the problem input and the
//   reference's count and nothing of the answer. If that run stops with an
//   error too, the judges' files are at fault: JE. Otherwise the answer is:
//   PE (a malformed number in it, or no answer file at all);
// - anything else (another status, a signal, no verdict in time): JE.
//
// The checker exits 1, not 5, for an access-denied error stop, so no error
// stop ever reads as an acceptance.
#pragma once

#include <filesystem>
#include <optional>

#include "checker_outcome.h"
#include "checker_workspace.h"

namespace judge {

// Judges the answer of inputs for test number test_number with the checker
// binary in workspace, where its files are left. Safe to call from several
// threads at once, each with a workspace of its own.
checker_outcome run_checker(const std::filesystem::path& checker, int test_number,
                            const checker_inputs& inputs, checker_workspace& workspace);

// The same with each file given by its path, in directory, which must exist
// and be empty, made by the caller; the files are left there. The answer is
// placed as written: its line ends are the caller's to choose.
struct checker_files {
  std::filesystem::path problem_input;
  std::optional<std::filesystem::path> answer;  // none: no answer was written
  std::filesystem::path reference;
};
checker_outcome run_checker(const std::filesystem::path& checker, int test_number,
                            const checker_files& files, const std::filesystem::path& directory);

}  // namespace judge
