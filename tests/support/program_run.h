// Runs a real program binary as its users do: in a given directory, with
// standard input from /dev/null unless told otherwise, capturing standard
// output and the exit status.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct program_result {
  int exit_status = -1;  // -1 when the program did not exit normally
  int signal = 0;        // the signal that ended it, if any
  std::string standard_output;
  std::string standard_error;  // with run_surroundings::capture_standard_error
  // The largest resident memory of the program or of any process of it that
  // was waited for, in KiB.
  long peak_kib = 0;
};

// Whether text is exactly one error stop line for error, as the layer makes
// it (error_stop_line.h), and its CR LF.
bool is_error_line(const std::string& text, int error);

// How the program's standard streams are set up.
enum class output_to {
  captured,     // standard output is a pipe read into program_result::standard_output
  broken_pipe,  // a pipe whose reading end is already closed
  closed,       // standard output is closed when the program starts
  full_device,  // standard output is /dev/full: every write fails with "no space"
  all_closed,   // standard input, output and error are all closed
};

struct run_surroundings {
  output_to output = output_to::captured;
  // Fed to standard input through a pipe; without it standard input is
  // /dev/null (or closed, with output_to::all_closed).
  std::optional<std::string> standard_input;
  // The largest file the program may write, in bytes; none when empty.
  std::optional<off_t> file_size_limit;
  // Standard error read into program_result::standard_error; otherwise it is
  // this process's own.
  bool capture_standard_error = false;
};

program_result run_program(const std::string& binary, const std::vector<std::string>& arguments,
                           const std::filesystem::path& directory,
                           const run_surroundings& surroundings);

program_result run_program(const std::string& binary, const std::vector<std::string>& arguments,
                           const std::filesystem::path& directory,
                           output_to output = output_to::captured);

// The command line that runs command as the user nobody, without groups;
// only root may run it.
std::vector<std::string> as_nobody(const std::vector<std::string>& command);

// Whether the user nobody can run each of binaries here: only when this
// process is root and nobody reaches them.
bool nobody_can_run(const std::vector<std::string>& binaries);

}  // namespace testing_support
