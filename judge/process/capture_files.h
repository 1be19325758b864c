// Files in memory for a program's captured output (run_process, process.h).
#pragma once

namespace judge {

// Files in memory that stand in for the pipes of standard output and
// standard error, made once and used by one caller's runs one after another:
// a run then makes no pipe, and the harness is woken by the program's end
// alone rather than by its writes. What a run wrote is read back once its
// group is gone, as a pipe's would have been, and the files are emptied for
// the next run. Nothing drains them meanwhile, so the program's file limit
// (process_limits::file_bytes) is what bounds them: for a trusted program
// such as the checker. Where the system cannot make them, runs use pipes.
class capture_files {
 public:
  capture_files();
  ~capture_files();
  capture_files(const capture_files&) = delete;
  capture_files& operator=(const capture_files&) = delete;

  bool made() const { return output_ >= 0 && error_output_ >= 0; }
  int output() const { return output_; }
  int error_output() const { return error_output_; }

  // Closes both, when one cannot be emptied: later runs use pipes.
  void discard();

 private:
  int output_ = -1;
  int error_output_ = -1;
};

}  // namespace judge
