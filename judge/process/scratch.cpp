#include "scratch.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>

namespace judge {
namespace {

// One directory's entries read through getdents64 in blocks, from any
// offset the listing gave before.
class entry_reader {
 public:
  struct entry {
    const char* name;
    unsigned char type;
    off_t next;  // the offset of the entry after it
  };

  void start(int directory, off_t offset) {
    directory_ = directory;
    filled_ = position_ = 0;
    lseek(directory, offset, SEEK_SET);
  }

  // The next entry other than "." and "..", or nullptr at the end (or on an
  // error reading, which ends the listing too).
  bool next(entry& found) {
    while (true) {
      if (position_ >= filled_) {
        long got = syscall(SYS_getdents64, directory_, buffer_, sizeof buffer_);
        if (got <= 0) return false;
        filled_ = static_cast<std::size_t>(got);
        position_ = 0;
      }
      struct raw_entry {
        ino64_t inode;
        off64_t next;
        unsigned short length;
        unsigned char type;
        char name[1];
      };
      const raw_entry* raw = reinterpret_cast<const raw_entry*>(buffer_ + position_);
      position_ += raw->length;
      if (std::strcmp(raw->name, ".") == 0 || std::strcmp(raw->name, "..") == 0) continue;
      found = entry{raw->name, raw->type, static_cast<off_t>(raw->next)};
      return true;
    }
  }

 private:
  int directory_ = -1;
  alignas(8) char buffer_[32768];
  std::size_t filled_ = 0;
  std::size_t position_ = 0;
};

// Gives the owner full access to an open directory, so that its entries can
// be listed and removed.
void make_usable(int directory) {
  struct stat status {};
  if (fstat(directory, &status) == 0 && (status.st_mode & 0700) != 0700) {
    fchmod(directory, (status.st_mode & 07777) | 0700);
  }
}

// Opens the subdirectory name of parent without following a symlink,
// giving it back its owner's access when that was taken.
int open_subdirectory(int parent, const char* name) {
  int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int child = openat(parent, name, flags);
  if (child < 0 && errno == EACCES && fchmodat(parent, name, 0700, 0) == 0) {
    child = openat(parent, name, flags);
  }
  return child;
}

bool same_file(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Where scratch space goes when $TMPDIR is not set, if it is memory with
// room to spare: a container's small /dev/shm (64 MiB is common) would fill
// up under a few jobs writing large answers, and their programs be blamed.
constexpr const char* memory_directory = "/dev/shm";
constexpr std::uint64_t memory_room = std::uint64_t{1} << 30;

std::mutex registry_lock;
std::set<scratch_space*> registry;

}  // namespace

// One loop, on purpose: the walk keeps a single descriptor and no recursion
// (scratch.h), so its state is the loop's own variables, and splitting it
// would hand that state from function to function.
removal empty_directory(int directory, const std::filesystem::path& path) {
  removal result;
  // The walk holds one descriptor of its own at most: the directory being
  // emptied. Each level above it is remembered by its identity, the entry it
  // descended into and where its listing goes on.
  struct level {
    struct stat identity {};
    std::string descended;  // the entry of this level now being emptied
    off_t resume = 0;       // the listing's offset after that entry
    bool worked = false;    // this pass descended, and so listed on from an offset
    std::set<std::string> failed;
  };
  // The walk starts on the caller's descriptor and gives it back at the
  // end; below it, it opens and closes its own.
  int current = directory;
  std::vector<level> levels(1);
  fstat(current, &levels.back().identity);
  const dev_t file_system = levels.back().identity.st_dev;
  if ((levels.back().identity.st_mode & 0700) != 0700) make_usable(current);
  auto path_here = [&](const std::string& name) {
    std::filesystem::path here = path;
    for (std::size_t i = 0; i + 1 < levels.size(); ++i) here /= levels[i].descended;
    return name.empty() ? here : here / name;
  };
  auto fail = [&](const std::string& name) {
    levels.back().failed.insert(name);
    result.left.push_back(path_here(name));
  };

  entry_reader reader;
  reader.start(current, 0);
  while (true) {
    entry_reader::entry found{};
    if (!reader.next(found)) {
      level& here = levels.back();
      if (here.worked) {  // the listing went on after a descent: look once more
        here.worked = false;
        reader.start(current, 0);
        continue;
      }
      if (levels.size() == 1) break;
      // Back up to the parent: the caller's directory, or through "..",
      // which must be where we came from.
      int parent = directory;
      if (levels.size() > 2) {
        parent = openat(current, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat parent_identity {};
        const level& above = levels[levels.size() - 2];
        if (parent < 0 || fstat(parent, &parent_identity) != 0 ||
            !same_file(parent_identity, above.identity)) {
          if (parent >= 0) close(parent);
          result.left.push_back(path);
          break;
        }
      }
      close(current);
      current = parent;
      levels.pop_back();
      std::string child = levels.back().descended;
      if (unlinkat(current, child.c_str(), AT_REMOVEDIR) != 0) fail(child);
      reader.start(current, levels.back().resume);
      continue;
    }
    std::string name = found.name;
    level& here = levels.back();
    if (here.failed.count(name) != 0) continue;
    if (found.type != DT_DIR) {
      if (unlinkat(current, name.c_str(), 0) == 0 || errno == ENOENT) continue;
      if (errno != EISDIR) {
        fail(name);
        continue;
      }
    }
    if (unlinkat(current, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) continue;
    struct stat status {};
    if (fstatat(current, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(status.st_mode)) {
      if (unlinkat(current, name.c_str(), 0) != 0 && errno != ENOENT) fail(name);
      continue;
    }
    if (status.st_dev != file_system) {  // a mount point: never entered
      fail(name);
      continue;
    }
    int child = open_subdirectory(current, name.c_str());
    struct stat child_identity {};
    if (child < 0 || fstat(child, &child_identity) != 0 || !same_file(child_identity, status)) {
      if (child >= 0) close(child);
      fail(name);
      continue;
    }
    here.descended = name;
    here.resume = found.next;
    here.worked = true;
    if (current != directory) close(current);
    current = child;
    levels.emplace_back();
    levels.back().identity = child_identity;
    if ((child_identity.st_mode & 0700) != 0700) make_usable(current);
    reader.start(current, 0);
  }
  if (current != directory) close(current);
  return result;
}

removal remove_entry(int parent, const std::string& name, const std::filesystem::path& path) {
  removal result;
  if (unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT) return result;
  if (unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return result;
  struct stat status {};
  int child = -1;
  if (fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode)) {
    child = open_subdirectory(parent, name.c_str());
  }
  struct stat parent_status {};
  fstat(parent, &parent_status);
  if (child < 0 || status.st_dev != parent_status.st_dev) {
    if (child >= 0) close(child);
    result.left.push_back(path);
    return result;
  }
  result = empty_directory(child, path);
  close(child);
  if (unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0 && result.left.empty()) {
    result.left.push_back(path);
  }
  return result;
}

void for_each_entry(int directory, const std::function<void(const char* name)>& visit) {
  int listing = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* stream = fdopendir(listing);
  if (stream == nullptr) {
    close(listing);
    return;
  }
  while (dirent* entry = readdir(stream)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      visit(entry->d_name);
    }
  }
  closedir(stream);
}

bool directory_is_empty(int directory) {
  entry_reader reader;
  reader.start(directory, 0);
  entry_reader::entry found{};
  return !reader.next(found);
}

bool directory_holds_only(int directory, const std::vector<std::string_view>& names) {
  entry_reader reader;
  reader.start(directory, 0);
  entry_reader::entry found{};
  std::size_t seen = 0;
  while (reader.next(found)) {
    if (std::find(names.begin(), names.end(), std::string_view(found.name)) == names.end()) {
      return false;
    }
    ++seen;
  }
  // Names are distinct in a directory: as many entries, all among names,
  // are all of names.
  return seen == names.size();
}

std::string random_name(const std::string& prefix) {
  unsigned char bytes[8];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Without the system's randomness: the clock and an address still
    // differ from run to run.
    std::uint64_t fallback = static_cast<std::uint64_t>(clock()) ^
                             reinterpret_cast<std::uintptr_t>(&fallback) ^
                             static_cast<std::uint64_t>(getpid()) << 32;
    std::memcpy(bytes, &fallback, sizeof bytes);
  }
  static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuv";
  std::string name = prefix;
  for (unsigned char byte : bytes) name += digits[byte & 31];
  for (unsigned char byte : bytes) name += digits[(byte >> 5) & 7];
  return name;
}

std::filesystem::path path_of(int directory, const std::filesystem::path& path) {
  struct stat by_path {
  }, by_descriptor{};
  if (stat(path.c_str(), &by_path) == 0 && fstat(directory, &by_descriptor) == 0 &&
      same_file(by_path, by_descriptor)) {
    return path;
  }
  return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(directory);
}

std::filesystem::path scratch_base() {
  const char* chosen = std::getenv("TMPDIR");
  if (chosen != nullptr && *chosen != '\0') return chosen;
  struct statfs file_system {};
  if (statfs(memory_directory, &file_system) == 0 && file_system.f_type == TMPFS_MAGIC &&
      static_cast<std::uint64_t>(file_system.f_bavail) * file_system.f_bsize >= memory_room &&
      access(memory_directory, W_OK | X_OK) == 0) {
    return memory_directory;
  }
  return "/tmp";
}

scratch_space::scratch_space(bool working_directory_last) {
  std::vector<std::filesystem::path> bases{scratch_base()};
  if (working_directory_last) bases.insert(bases.end(), {"/tmp", "."});
  std::string pattern;
  std::string refused;  // each base tried, and why it failed
  for (const std::filesystem::path& base : bases) {
    pattern = (base / "judge-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) break;
    refused += (refused.empty() ? "cannot make a scratch directory in " : "; nor in ") +
               base.string() + ": " + std::strerror(errno);
    pattern.clear();
  }
  if (pattern.empty()) {
    status_ = failure{failure_kind::unwritable, {}, refused};
    return;
  }
  if (!pattern.starts_with("/")) {
    std::error_code failure;
    pattern = std::filesystem::absolute(pattern, failure).string();
  }
  path_ = pattern;
  descriptor_ = open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor_ < 0) {
    status_ = failure{failure_kind::system, pattern,
                      std::string("cannot be opened as the scratch directory: ") +
                          std::strerror(errno)};
    rmdir(pattern.c_str());
    path_.clear();
    return;
  }
  std::lock_guard<std::mutex> hold(registry_lock);
  registry.insert(this);
}

scratch_space::~scratch_space() {
  remove();
  {
    std::lock_guard<std::mutex> hold(registry_lock);
    registry.erase(this);
  }
  if (descriptor_ >= 0) close(descriptor_);
}

void scratch_space::remove() {
  // Held throughout, so that the end on a signal waits for a removal under
  // way instead of cutting it short.
  std::lock_guard<std::mutex> hold(registry_lock);
  if (keep_ || descriptor_ < 0 || path_.empty()) return;
  make_usable(descriptor_);
  note(empty_directory(descriptor_, path_));
  put_back();
  // Removed by its path only while the path still leads to it.
  std::filesystem::path where = path_of(descriptor_, path_);
  if (where == path_) {
    if (rmdir(path_.c_str()) != 0 && errno != ENOENT) note(removal{{path_}});
  } else {
    note(removal{{path_}});
  }
  path_.clear();
}

bool scratch_space::put_back() const {
  if (descriptor_ < 0 || path_.empty()) return false;
  if (path_of(descriptor_, path_) == path_) return true;
  // Where it is now, as the system names it; " (deleted)" once removed.
  std::string self = "/proc/self/fd/" + std::to_string(descriptor_);
  char now[4096];
  ssize_t length = readlink(self.c_str(), now, sizeof now - 1);
  if (length <= 0) return false;
  now[length] = '\0';
  return renameat2(AT_FDCWD, now, AT_FDCWD, path_.c_str(), RENAME_NOREPLACE) == 0 &&
         path_of(descriptor_, path_) == path_;
}

void scratch_space::note(const removal& what) {
  if (what.left.empty()) return;
  std::lock_guard<std::mutex> hold(lock_);
  leftovers_.insert(leftovers_.end(), what.left.begin(), what.left.end());
}

std::vector<std::filesystem::path> scratch_space::leftovers() const {
  std::lock_guard<std::mutex> hold(lock_);
  return leftovers_;
}

bool scratch_space_exists() noexcept {
  std::lock_guard<std::mutex> hold(registry_lock);
  return !registry.empty();
}

void remove_every_scratch_space() noexcept {
  // Not async-signal-safe: called from a thread that watches for signals.
  std::lock_guard<std::mutex> hold(registry_lock);
  for (scratch_space* space : registry) {
    if (space->descriptor() < 0 || space->path().empty()) continue;
    empty_directory(space->descriptor(), space->path());
    space->put_back();
    rmdir(space->path().c_str());
  }
}

}  // namespace judge
