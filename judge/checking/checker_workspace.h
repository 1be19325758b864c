// The checker's directory and the three files the checker reads there: the
// problem input "KORLANE.IN", the answer "KORLANE.OUT" and the reference
// answer "KORLANE<n>.OUT" for test n.
//
// The workspace makes each file itself, as a new entry (never through one
// that exists, never through a link), and every later write or cut goes
// through the descriptor it made the file with: nothing it writes can be a
// file outside the directory, whatever was planted there.
//
// Its files may be kept from one test to the next and written over, which
// costs far less than making and removing three files (on a file system in
// memory, most of what a test costs besides the checker itself). Kept files
// are fit for the next test only while the directory holds them alone, each
// still the entry of its name, the same regular file with one link, its mode
// and size as left (kept() tells what to look for). The owner of the
// directory checks that before each use, and otherwise empties it (forget()
// first) so that the files are made anew.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "failure.h"
#include "capture_files.h"
#include "line_ends.h"

namespace judge {

// What the checker is given for one test. The answer is its bytes, a file
// of the contestant's copied from its path (opened without following a
// link or waiting, and used only when it is a regular file), or none.
struct checker_inputs {
  std::string_view problem_input;
  std::string_view reference;
  std::variant<std::monostate, std::string_view, std::filesystem::path> answer;
  line_ends ends = default_line_ends;  // how the answer's line ends are placed
};

class checker_workspace {
 public:
  checker_workspace() = default;
  ~checker_workspace();  // closes its descriptors; the files stay
  checker_workspace(const checker_workspace&) = delete;
  checker_workspace& operator=(const checker_workspace&) = delete;

  // Works in the directory open as directory (the caller's descriptor, an
  // empty directory), named path for the checker's start and in messages,
  // with the checker's output captured in captures (the caller's), or
  // through pipes. Forgets the files of any directory before.
  void use(int directory, std::filesystem::path path, capture_files* captures = nullptr);
  const std::filesystem::path& path() const { return path_; }
  capture_files* captures() const { return captures_; }

  // What laying out one test's files did.
  struct placed {
    bool answer_placed = false;
    bool lone_line_feeds = false;  // the answer placed has an LF not behind a CR
  };

  // Lays out the files for test number test_number; the answer's entry is
  // removed when there is none. A failure of the answer given as a file
  // (missing, not a regular file) is missing or unusable; one of the
  // workspace's own files is unwritable.
  expected<placed> place(int test_number, const checker_inputs& inputs);

  // Cuts the answer to no byte (a second run of the checker).
  expected<void> empty_answer();

  // A file kept, as it was left.
  struct kept_file {
    std::string name;
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;         // as made
    std::uint64_t size = 0;  // as last written
  };
  std::vector<kept_file> kept() const;

  // Closes the descriptors of its files, leaving their entries to the
  // directory's owner, who removes them.
  void forget();

 private:
  struct file : kept_file {
    int descriptor = -1;
  };
  expected<void> write_file(file& kept, std::string_view name, std::string_view bytes);
  expected<placed> copy_answer(const std::filesystem::path& from, line_ends ends);
  expected<void> open_as(file& kept, std::string_view name);
  failure unwritable(std::string_view doing, const std::string& name) const;
  void forget(file& kept);

  int directory_ = -1;
  std::filesystem::path path_;
  file input_, answer_, reference_;
  capture_files* captures_ = nullptr;
};

}  // namespace judge
