// One driver for whole-program tests: a row names the files placed in a fresh
// temporary directory, the arguments, standard input and surroundings of one
// run of the real binary, and what must be found afterwards: the exit status,
// standard output exactly, and the directory's entries exactly.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "program_run.h"

namespace testing_support {

// What stands at one name of the directory, placed before a run or found
// after it. A plain string is a regular file with exactly those bytes.
class file_entry {
 public:
  enum class kind { regular, directory, symlink, absent };

  file_entry(std::string bytes) : kind_(kind::regular), bytes_(std::move(bytes)) {}
  file_entry(const char* bytes) : file_entry(std::string(bytes)) {}

  // A regular file whose permission bits are set to mode after placing.
  static file_entry with_mode(std::string bytes, mode_t mode);
  static file_entry directory(std::optional<mode_t> mode = std::nullopt);
  static file_entry symlink_to(std::string target);
  // Nothing at that name: placed as nothing, expected to be gone afterwards.
  static file_entry absent();

  kind type() const { return kind_; }
  // The contents of a regular file, or the target of a symlink.
  const std::string& bytes() const { return bytes_; }
  const std::optional<mode_t>& mode() const { return mode_; }

  // Equal in kind and bytes; permission bits are not compared.
  bool operator==(const file_entry& other) const {
    return kind_ == other.kind_ && bytes_ == other.bytes_;
  }

 private:
  file_entry(kind type, std::string bytes, std::optional<mode_t> mode)
      : kind_(type), bytes_(std::move(bytes)), mode_(mode) {}

  kind kind_;
  std::string bytes_;
  std::optional<mode_t> mode_;
};

// Names relative to the directory; "a/b" is b inside the placed directory a.
using file_tree = std::map<std::string, file_entry>;

// Places files in root, modes last.
void place_files(const std::filesystem::path& root, const file_tree& files);

// Every entry below root, symlinks not followed.
file_tree entries_below(const std::filesystem::path& root);

// Fails the test for every entry found that is not as placed, or as changed
// where changed names it: its kind and bytes are compared.
void expect_entries(const file_tree& placed, const file_tree& changed, const file_tree& found);

// What the program writes to standard output: exactly text, then, when error
// is not 0, one error stop line of that number and nothing after it.
struct expected_output {
  expected_output(std::string text_written = "") : text(std::move(text_written)) {}
  expected_output(const char* text_written) : text(text_written) {}
  std::string text;
  int error = 0;
};

// Standard output holds text, then the error stop line of error.
expected_output stops_with(int error, std::string text_before = "");

// Whom the program runs as.
enum class run_as {
  self,
  // A user for whom the permission bits of the row hold: this process's own
  // when it is not root; as root, the user nobody, or else the program sees
  // the directory through a read-only bind mount.
  without_write_access,
};

struct program_case {
  std::string name = "";
  std::vector<std::string> arguments = {};
  file_tree files = {};  // placed before the run
  int exit_status = 0;
  expected_output standard_output = {};
  // The entries that differ afterwards from what was placed; every other
  // entry must be as placed, and no entry may appear that is not named here.
  file_tree files_after = {};

  std::optional<std::string> standard_input = {};  // none: /dev/null
  output_to standard_streams = output_to::captured;
  std::optional<off_t> file_size_limit = {};  // in bytes
  std::optional<mode_t> directory_mode = {};  // of the temporary directory itself
  run_as user = run_as::self;
};

// Runs one row with binary in a fresh temporary directory and checks it,
// naming the row in every failure.
void run_case(const std::string& binary, const program_case& row);
void run_cases(const std::string& binary, const std::vector<program_case>& rows);

// Whether rows with run_as::without_write_access can be run here: false only
// as root when the user nobody cannot run the binaries and no read-only bind
// mount can be made.
bool write_access_can_be_taken(const std::vector<std::string>& binaries);

}  // namespace testing_support
