#include "scratch_tests.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace judge {
namespace {

constexpr const char* program_name = "run";

void close_descriptor(int& descriptor) {
  if (descriptor >= 0) close(descriptor);
  descriptor = -1;
}

// Makes directory name in parent and opens it; -1 with errno set.
int make_directory(int parent, const std::string& name) {
  if (mkdirat(parent, name.c_str(), 0700) != 0) return -1;
  return openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Makes a directory under a random name in parent; its descriptor, and its
// name in name.
int make_random_directory(int parent, const std::string& prefix, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = random_name(prefix);
    int made = make_directory(parent, name);
    if (made >= 0 || errno != EEXIST) return made;
  }
  return -1;
}

// Whether the directory open as directory is still the entry name of parent,
// a directory of ours with mode 0700, one link, no entry and no extended
// attribute: as good as a new one.
bool clean_directory(int parent, const std::string& name, int directory) {
  static const uid_t our_user = geteuid();
  struct stat by_name {
  }, by_descriptor{};
  if (fstatat(parent, name.c_str(), &by_name, AT_SYMLINK_NOFOLLOW) != 0 ||
      fstat(directory, &by_descriptor) != 0) {
    return false;
  }
  return by_name.st_dev == by_descriptor.st_dev && by_name.st_ino == by_descriptor.st_ino &&
         by_descriptor.st_mode == (S_IFDIR | 0700) && by_descriptor.st_uid == our_user &&
         by_descriptor.st_nlink == 2 && directory_is_empty(directory) &&
         flistxattr(directory, nullptr, 0) == 0;
}

// Whether the workspace's kept files are as it left them, alone in its
// directory (checker_workspace.h); true when it keeps none.
bool kept_files_intact(int directory, const checker_workspace& workspace) {
  std::vector<checker_workspace::kept_file> kept = workspace.kept();
  std::vector<std::string_view> names;
  for (const checker_workspace::kept_file& file : kept) {
    struct stat status {};
    if (fstatat(directory, file.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode) || status.st_dev != file.device ||
        status.st_ino != file.inode || status.st_nlink != 1 ||
        (status.st_mode & 07777) != file.mode ||
        static_cast<std::uint64_t>(status.st_size) != file.size) {
      return false;
    }
    names.push_back(file.name);
  }
  return names.empty() || directory_holds_only(directory, names);
}

// Copies the regular files directly in from into to (what a box held, for
// --keep).
void copy_regular_files(int from, int to) {
  for_each_entry(from, [&](const char* name) {
    int source = openat(from, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (source < 0) return;
    if (fstat(source, &status) == 0 && S_ISREG(status.st_mode)) {
      int target = openat(to, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (target >= 0) {
        char block[65536];
        for (ssize_t got; (got = read(source, block, sizeof block)) > 0;) {
          if (write(target, block, static_cast<std::size_t>(got)) != got) break;
        }
        close(target);
      }
    }
    close(source);
  });
}

}  // namespace

test_directories::test_directories(scratch_space& space, bool programs_run)
    : space_(space), programs_run_(programs_run) {}

test_directories::~test_directories() {
  if (space_.kept()) {
    finish_test();
    return;
  }
  discard_checker();
  discard_worker();
}

expected<sandbox*> test_directories::worker_sandbox(const sandbox_config& config) {
  if (!sandbox_ && !no_sandbox_) {
    sandbox_ = std::make_unique<sandbox>(config);
    if (expected<void> made = sandbox_->made(); !made) {
      no_sandbox_ = made.error();
      sandbox_.reset();
    }
  }
  if (no_sandbox_) return *no_sandbox_;
  return sandbox_.get();
}

std::filesystem::path test_directories::worker_path() const {
  return path_of(worker_, space_.path() / worker_name_);
}

expected<void> test_directories::prepare_program_directory(int number) {
  number_ = number;
  if (space_.kept()) {
    worker_name_ = std::to_string(number);
    worker_ = make_directory(space_.descriptor(), worker_name_);
  } else if (worker_ < 0) {
    worker_ = make_random_directory(space_.descriptor(), "worker-", worker_name_);
  } else if (program_ >= 0) {
    return {};  // the last test's, emptied and verified
  }
  if (worker_ >= 0) program_ = make_directory(worker_, program_name);
  if (program_ < 0) {
    failure failed{failure_kind::unwritable, space_.path(),
                   std::string("cannot hold a new scratch directory: ") + std::strerror(errno)};
    discard_worker();
    return failed;
  }
  program_path_ = space_.path() / worker_name_ / program_name;
  return {};
}

void test_directories::program_gone() {
  space_.put_back();
  fchmod(space_.descriptor(), 0700);
  if (worker_ < 0) return;
  struct stat worker {};
  if (!space_.kept() && fstat(worker_, &worker) == 0 && worker.st_nlink == 0) {
    // The program removed its parent: the harness needs a worker's
    // directory for this test's files all the same.
    close_descriptor(worker_);
    worker_ = make_random_directory(space_.descriptor(), "worker-", worker_name_);
    return;
  }
  fchmod(worker_, 0700);
  if (program_ >= 0) fchmod(program_, 0700);
  if (space_.kept()) return;
  struct stat ours {};
  if (program_ >= 0) fstat(program_, &ours);
  for_each_entry(worker_, [&](const char* name) {
    // The program's own directory stays, under whatever name it now has:
    // the answer is taken from it.
    struct stat found {};
    bool is_ours = program_ >= 0 && fstatat(worker_, name, &found, AT_SYMLINK_NOFOLLOW) == 0 &&
                   found.st_dev == ours.st_dev && found.st_ino == ours.st_ino;
    if (!is_ours) space_.note(remove_entry(worker_, name, space_.path() / worker_name_ / name));
  });
}

bool test_directories::checker_directory_reusable() const {
  return checker_ >= 0 && clean_directory(space_.descriptor(), checker_name_, checker_);
}

expected<checker_workspace*> test_directories::checker_directory(int number) {
  number_ = number;
  int parent = space_.descriptor();
  if (space_.kept()) {
    if (worker_ < 0) {
      worker_name_ = std::to_string(number);
      worker_ = make_directory(space_.descriptor(), worker_name_);
    }
    parent = worker_;
  }
  std::filesystem::path path = space_.path();
  if (space_.kept()) path /= worker_name_;
  if (!space_.kept() && !programs_run_ && checker_ >= 0 &&
      kept_files_intact(checker_, workspace_)) {
    // The last test's files, and nothing untrusted has run since.
    return &workspace_;
  }
  std::string name;
  if (!space_.kept() && programs_run_ && checker_directory_reusable()) {
    // A new name, made now, for the emptied directory.
    name = random_name("check-");
    if (renameat2(parent, checker_name_.c_str(), parent, name.c_str(), RENAME_NOREPLACE) == 0) {
      checker_name_ = name;
    } else {
      discard_checker();
    }
  } else {
    discard_checker();
  }
  if (checker_ < 0 && parent >= 0)
    checker_ = make_random_directory(parent, "check-", checker_name_);
  if (checker_ < 0) {
    return failure{failure_kind::unwritable, space_.path(),
                   std::string("cannot hold the checker's directory: ") + std::strerror(errno)};
  }
  // Where no program runs, nothing can have moved the space around it.
  workspace_.use(checker_,
                 programs_run_ ? path_of(checker_, path / checker_name_) : path / checker_name_,
                 &captures_);
  return &workspace_;
}

void test_directories::finish_test() {
  // Kept files stay only where no program runs, so that none can read the
  // last test's reference.
  if (space_.kept() || programs_run_) workspace_.forget();
  // The box is emptied for the next test; with a kept scratch space its
  // files are kept in the test's own directory first.
  if (sandbox_ && !sandbox_->writable()) {
    if (space_.kept() && program_ >= 0) copy_regular_files(sandbox_->box_descriptor(), program_);
    space_.note(empty_directory(sandbox_->box_descriptor(), sandbox_->box_path()));
  }
  if (space_.kept()) {
    if (checker_ >= 0 && worker_ >= 0) {
      renameat2(worker_, checker_name_.c_str(), worker_, "check", RENAME_NOREPLACE);
    }
    close_descriptor(checker_);
    close_descriptor(program_);
    close_descriptor(worker_);
    return;
  }
  if (program_ >= 0) {
    space_.note(empty_directory(program_, program_path_));
    if (!clean_directory(worker_, program_name, program_)) discard_worker();
  }
  if (worker_ >= 0) {
    for_each_entry(worker_, [&](const char* name) {
      if (std::strcmp(name, program_name) != 0 || program_ < 0) {
        space_.note(remove_entry(worker_, name, space_.path() / worker_name_ / name));
      }
    });
  }
  if (checker_ >= 0 && programs_run_) {
    space_.note(empty_directory(checker_, space_.path() / checker_name_));
  }
}

void test_directories::discard_worker() {
  if (program_ >= 0) {
    space_.note(empty_directory(program_, program_path_));
    close_descriptor(program_);
  }
  if (worker_ >= 0) {
    close_descriptor(worker_);
    space_.note(remove_entry(space_.descriptor(), worker_name_, space_.path() / worker_name_));
  }
}

void test_directories::discard_checker() {
  workspace_.forget();
  if (checker_ < 0) return;
  space_.note(empty_directory(checker_, space_.path() / checker_name_));
  close_descriptor(checker_);
  space_.note(remove_entry(space_.descriptor(), checker_name_, space_.path() / checker_name_));
}

}  // namespace judge
