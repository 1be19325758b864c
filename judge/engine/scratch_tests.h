// The directories of one worker's tests inside the run's scratch space.
//
// For each test:
// - the program's directory, "run" inside a directory of the worker's own
//   (so that what a program does to its parent reaches no other test);
// - once the program and its whole group are gone, the checker's directory,
//   directly in the scratch space under a random name made at that moment:
//   while the program ran it did not exist under that name, and nothing the
//   program did can reach into it.
//
// Both are reused from test to test, as emptying a directory is far cheaper
// than making and removing one, but only when the emptying is verified: the
// same directory still at its place, owned with mode 0700, one link and no
// entry, no extended attribute (an inherited access list could take the
// next test's files from it). Anything else is removed and made anew. Where
// no program runs, the checker's directory is not even emptied: its files
// are kept and written over while the directory holds them alone, each as
// it was left (checker_workspace.h).
// When the scratch space is kept, each test gets directories of its own,
// "<n>/run" and "<n>/check", and nothing is freed.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "capture_files.h"
#include "checker_workspace.h"
#include "sandbox.h"
#include "scratch.h"

namespace judge {

class test_directories {
 public:
  // programs_run: whether programs under test run in the space at all;
  // where none does, an emptied checker's directory needs no verifying.
  explicit test_directories(scratch_space& space, bool programs_run = true);
  ~test_directories();  // removes the worker's directories
  test_directories(const test_directories&) = delete;
  test_directories& operator=(const test_directories&) = delete;

  bool kept() const { return space_.kept(); }

  // Makes the program's directory of test number ready, empty. Its path and
  // descriptor below; why not when it cannot be made.
  expected<void> prepare_program_directory(int number);
  const std::filesystem::path& program_path() const { return program_path_; }
  int program_descriptor() const { return program_; }

  // The worker's own directory, above the program's: a place for the
  // harness's files of this test once the program is gone (its standard
  // output as an answer). Only valid after program_gone().
  int worker_descriptor() const { return worker_; }
  std::filesystem::path worker_path() const;

  // Once the program and its group are gone: gives the harness back its
  // access to the program's directory and the worker's (restored, whatever
  // the program did to them) and clears the worker's directory of anything
  // but the program's directory.
  void program_gone();

  // The checker's workspace for test number, in a fresh empty directory
  // under a name made now, or where no program runs, the last test's with
  // its files intact; why not when none could be made.
  expected<checker_workspace*> checker_directory(int number);

  // The worker's sandbox, made at the first call with config and kept for
  // every later test; why not when it cannot be made (then at every call).
  expected<sandbox*> worker_sandbox(const sandbox_config& config);

  // After the verdict: frees what the test used (unless kept), so that the
  // next test finds clean directories.
  void finish_test();

 private:
  bool checker_directory_reusable() const;
  void discard_worker();
  void discard_checker();

  scratch_space& space_;
  bool programs_run_;
  int worker_ = -1;          // the worker's directory, or the test's when kept
  std::string worker_name_;  // its name in the scratch space
  int program_ = -1;
  std::filesystem::path program_path_;
  int checker_ = -1;
  capture_files captures_;       // the checker's output, run after run
  checker_workspace workspace_;  // in checker_
  std::string checker_name_;  // its name in the worker's (kept) or the space's directory
  int number_ = 0;
  std::unique_ptr<sandbox> sandbox_;
  std::optional<failure> no_sandbox_;  // why the worker's sandbox cannot be had
};

}  // namespace judge
