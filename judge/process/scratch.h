// The scratch space of a run: where programs under test and the checker run.
//
// A run makes one directory judge-XXXXXX (mode 0700) under $TMPDIR, or,
// when that is not set, in /dev/shm where that is a file system in memory
// the user may write to with at least 1 GiB free, else in /tmp. Memory is the default because every
// test creates and removes files: on a disk each removal frees blocks that
// the file system may have to discard before it goes on, which costs more
// than the checker run itself. The space is freed test by test, so what it
// holds at once is bounded by the jobs times what one test writes (the
// output limit).
//
// Everything inside it is done through open descriptors, so that a program
// that renames, removes or replaces directories around it misleads nothing.
//
// Removal survives what a program can do as the same user: it restores the
// permissions of each directory as it descends, has no recursion (a chain of
// any depth is walked with one open descriptor, going back up through ".."
// checked against the directory it came from), never follows a symlink and
// never descends into another file system (a mount point is left, and
// named). Whatever it still cannot remove is named, never silently left.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"

namespace judge {

// What a removal could not remove.
struct removal {
  std::vector<std::filesystem::path> left;
  bool complete() const { return left.empty(); }
};

// Removes everything inside the directory open as directory; path names it
// in messages. The directory itself stays.
removal empty_directory(int directory, const std::filesystem::path& path);

// Removes the entry name of the directory open as parent, and everything
// under it; path names it in messages.
removal remove_entry(int parent, const std::string& name, const std::filesystem::path& path);

// Calls visit with each entry name of the directory open as directory, "."
// and ".." left out, one at a time, so that a directory of any size costs no
// memory. visit may remove the entry it is given.
void for_each_entry(int directory, const std::function<void(const char* name)>& visit);

// Whether the directory open as directory holds no entry.
bool directory_is_empty(int directory);

// Whether the directory open as directory holds exactly the entries names,
// in any order, and nothing else.
bool directory_holds_only(int directory, const std::vector<std::string_view>& names);

// A random name with prefix, that nobody can know beforehand.
std::string random_name(const std::string& prefix);

// A path that names the directory open as directory: path when path still
// leads to it, else its name under /proc/<this process>/fd, valid for this
// process and for the programs it starts (until they exec), whatever
// descriptor table they have.
std::filesystem::path path_of(int directory, const std::filesystem::path& path);

// Where a scratch space is made: $TMPDIR, /dev/shm or /tmp, as above.
std::filesystem::path scratch_base();

// The run's scratch directory; made() says whether it could be.
class scratch_space {
 public:
  // Made under scratch_base(); with working_directory_last, where that
  // cannot be had, under /tmp, then in the working directory, the only place
  // a judging system's sandbox may let a checker write.
  explicit scratch_space(bool working_directory_last = false);
  ~scratch_space();  // removes it, unless kept
  scratch_space(const scratch_space&) = delete;
  scratch_space& operator=(const scratch_space&) = delete;

  // Whether it was made; why not.
  expected<void> made() const { return status_; }
  const std::filesystem::path& path() const { return path_; }
  int descriptor() const { return descriptor_; }

  // Whether its directories are kept at the end and no test's is freed.
  bool kept() const { return keep_; }
  void keep(bool kept = true) { keep_ = kept; }

  // Removes it now, unless kept; later calls do nothing.
  void remove();

  // Puts it back at its path when a program moved it (as its owner it may
  // rename it within its file system), so that the paths under it lead
  // where they should again; whether it is at its path now.
  bool put_back() const;

  // Records what a removal left; safe from several threads.
  void note(const removal& what);

  // Everything that could not be removed so far, in the order met.
  std::vector<std::filesystem::path> leftovers() const;

 private:
  expected<void> status_;
  std::filesystem::path path_;
  int descriptor_ = -1;
  bool keep_ = false;
  mutable std::mutex lock_;
  std::vector<std::filesystem::path> leftovers_;
};

// Whether a scratch_space exists now.
bool scratch_space_exists() noexcept;

// Removes the scratch directories of every scratch_space still existing,
// kept ones too. For the end of the process on a signal, once every program
// is killed.
void remove_every_scratch_space() noexcept;

}  // namespace judge
