// One driver for the tests of judge: the real binary, run as an organiser
// runs it, in a given directory, with standard input from a given text or
// /dev/null, its standard output and standard error captured, and its own
// $TMPDIR inside that directory, so that what it leaves there is seen. It is
// ended after a time limit, so that a judge that waits for ever fails its
// test instead of hanging the suite.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct judge_command {
  std::vector<std::string> arguments;  // after "judge": the subcommand first
  std::optional<std::string> standard_input = {};  // none: /dev/null
  // $TMPDIR, relative to the directory; it is made unless it is to be
  // missing, which is how a machine without scratch space is tried.
  std::string temporary = "tmp";
  bool temporary_missing = false;
  int seconds = 300;  // the time limit
};

struct judge_outcome {
  int exit_status = -1;  // -1 when judge did not exit normally
  std::string standard_output;
  std::string standard_error;
  // The test number and verdict of each row of a judge run table, in order.
  std::vector<std::pair<int, std::string>> rows;
  bool scratch_left = false;  // $TMPDIR held anything afterwards
};

// Runs judge in directory as command says.
judge_outcome run_judge(const std::filesystem::path& directory, const judge_command& command);

// The bytes of every regular file directly in directory, by name.
std::vector<std::pair<std::string, std::string>> files_in(const std::filesystem::path& directory);

// The Python that runs the test programs: the system's, which starts
// quickly, when there is one.
std::string python_interpreter();

}  // namespace testing_support
