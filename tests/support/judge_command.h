// One driver for the tests of judge: the real binary, run as an organiser
// runs it, in a given directory, with standard input from a given text, a
// file or /dev/null, its standard output and standard error captured, and its
// own $TMPDIR inside that directory, so that what it leaves there is seen. It
// is ended after a time limit, so that a judge that waits for ever fails its
// test instead of hanging the suite.
//
// The surroundings a test may change are the options of judge_command, each
// off by default: another build of judge's own run in its place, the files
// placed, standard input from a file, standard output to a file, the
// environment, the open-file limit, the user judge runs as, a small file
// system of its own as $TMPDIR, and a signal sent while it runs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "program_case.h"

namespace testing_support {

// Whom judge runs as.
enum class judge_user {
  self,
  // The user nobody, as root can make it (judge_can_run_as_nobody); the
  // directory is opened to nobody for reading, and $TMPDIR given to nobody.
  nobody,
};

// A signal sent to judge while it runs. It waits for after_seconds, then, if
// named, until the file once_written holds anything, or until a directory in
// $TMPDIR holds anything. The run then has no time limit of its own: the
// signal is what ends it.
struct judge_interrupt {
  int signal = 0;
  double after_seconds = 0;
  std::optional<std::filesystem::path> once_written = {};
  bool once_scratch_in_use = false;
};

struct judge_command {
  std::vector<std::string> arguments = {};  // after "judge": the subcommand first
  std::optional<std::string> standard_input = {};  // none: /dev/null
  // $TMPDIR, relative to the directory; it is made unless it is to be
  // missing, which is how a machine without scratch space is tried.
  std::string temporary = "tmp";
  bool temporary_missing = false;
  int seconds = 300;  // the time limit

  // Another build of judge's own, such as a one-file adapter, run in place of
  // judge with the same arguments; empty: judge.
  std::string binary = "";
  file_tree files = {};  // placed in the directory before the run
  // Standard input from this file instead, opened as a file.
  std::optional<std::filesystem::path> standard_input_file = {};
  // Standard output written to this file of the directory, which others may
  // read while judge runs; judge_outcome::standard_output is what it holds
  // afterwards.
  std::optional<std::string> standard_output_file = {};
  // Set in judge's environment, beside what it inherits.
  std::vector<std::pair<std::string, std::string>> environment = {};
  std::optional<int> open_file_limit = {};  // as `ulimit -n` sets it
  judge_user user = judge_user::self;
  // $TMPDIR a file system in memory of this many MiB, in a mount namespace of
  // the run's own; it needs root, and where it cannot be made, judge is not
  // run and judge_outcome::surroundings_missing says why.
  std::optional<int> temporary_mebibytes = {};
  std::optional<judge_interrupt> interrupt = {};
};

struct judge_outcome {
  int exit_status = -1;  // -1 when judge did not exit normally
  int signal = 0;        // the signal that ended it, if any
  std::string standard_output = {};
  std::string standard_error = {};
  // The test number and verdict of each row of a judge run table, in order.
  std::vector<std::pair<int, std::string>> rows = {};
  bool scratch_left = false;  // $TMPDIR held anything afterwards
  long peak_kib = 0;          // judge's largest resident memory, or its programs'
  std::string surroundings_missing = {};  // why the run could not be set up as asked
};

// Runs judge in directory as command says.
judge_outcome run_judge(const std::filesystem::path& directory, const judge_command& command);

// Whether judge can be run as nobody here: only root can, and nobody must
// reach judge and the checker.
bool judge_can_run_as_nobody();

// The bytes of every regular file directly in directory, by name.
std::vector<std::pair<std::string, std::string>> files_in(const std::filesystem::path& directory);

// The Python that runs the test programs: the system's, which starts
// quickly, when there is one.
std::string python_interpreter();

}  // namespace testing_support
