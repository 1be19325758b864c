#include "sandbox.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/sched.h>
#include <linux/securebits.h>
#include <net/if.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

extern char** environ;

namespace judge {
namespace {

namespace fs = std::filesystem;

// A refusal of the machine's, with errno's reason.
failure system_failure(std::string_view doing, int error) {
  return {failure_kind::system, {}, std::string(doing) + ": " + std::strerror(error)};
}

// The system directories shown read-only in every box.
constexpr const char* system_directories[] = {"usr", "bin", "sbin", "lib", "lib32",
                                              "lib64", "libx32", "etc", "opt"};
constexpr const char* device_files[] = {"null", "zero", "full", "random", "urandom"};
constexpr const char* box_directory = "/box";

// The longest message on the keeper's socket: a request's words.
constexpr std::size_t message_bytes = 256 * 1024;

// A request's fixed part; the program and its arguments follow, each ended
// by a NUL.
struct start_request {
  std::uint64_t cpu_backstop_seconds;  // 0: none
  std::uint64_t file_bytes;            // 0: none (a limit of 0 is sent as 1 byte... see below)
  std::uint64_t address_space_bytes;   // 0: none
  std::uint64_t process_limit;         // 0: none (the cgroup limits)
  std::uint64_t box_bytes;
  std::uint32_t has_file_limit;
  std::uint32_t word_count;
};

// The init's reports on a test's channel.
struct init_report {
  char kind;  // 'e': the program could not be started; 's': how it ended
  int value;  // errno, or a wait status
  long peak_kib = 0;  // with 's': the largest peak resident memory reaped
};

// Sends bytes with up to four descriptors; false when it could not.
bool send_with(int socket, const void* bytes, std::size_t size, const int* descriptors,
               std::size_t count) {
  iovec part{const_cast<void*>(bytes), size};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))] = {};
  if (count > 0) {
    message.msg_control = control;
    message.msg_controllen = CMSG_SPACE(count * sizeof(int));
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(count * sizeof(int));
    std::memcpy(CMSG_DATA(header), descriptors, count * sizeof(int));
  }
  ssize_t sent;
  do {
    sent = sendmsg(socket, &message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(size);
}

// Receives one message and up to four descriptors (closed on exec); its
// size, or -1 at the end or on an error.
ssize_t receive_with(int socket, void* bytes, std::size_t size, int* descriptors,
                     std::size_t& count) {
  iovec part{bytes, size};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))] = {};
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t got;
  do {
    got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
  } while (got < 0 && errno == EINTR);
  count = 0;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
       header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    std::size_t here = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    std::memcpy(descriptors + count, CMSG_DATA(header), std::min<std::size_t>(here, 4 - count) * sizeof(int));
    count += std::min<std::size_t>(here, 4 - count);
  }
  return got <= 0 ? -1 : got;
}

void close_descriptor(int& descriptor) {
  if (descriptor >= 0) close(descriptor);
  descriptor = -1;
}

std::atomic<unsigned> workers_made{0};

// ---- The keeper's side: a single-threaded process of its own. ----

[[noreturn]] void keeper_fails(int socket, const std::string& what) {
  std::string message = "!" + what + ": " + std::strerror(errno);
  send_with(socket, message.data(), message.size(), nullptr, 0);
  _exit(1);
}

// Makes every directory of path under root (a path in the keeper's mount
// namespace), 0755.
void make_directories(const std::string& root, const fs::path& path) {
  std::string at = root;
  for (const fs::path& part : path.relative_path()) {
    at += "/" + part.string();
    mkdir(at.c_str(), 0755);
  }
}

// A detached copy of the mount tree at path, with attributes set; -1 when
// it cannot be had.
int copy_tree(const char* path, std::uint64_t attributes, bool recursive) {
  unsigned flags = OPEN_TREE_CLONE | OPEN_TREE_CLOEXEC | (recursive ? AT_RECURSIVE : 0);
  int tree = static_cast<int>(open_tree(AT_FDCWD, path, flags));
  if (tree < 0) return -1;
  mount_attr attribute{};
  attribute.attr_set = attributes;
  mount_setattr(tree, "", AT_EMPTY_PATH | (recursive ? AT_RECURSIVE : 0), &attribute,
                sizeof attribute);
  return tree;
}

bool attach(int tree, const std::string& target) {
  bool attached = move_mount(tree, "", AT_FDCWD, target.c_str(), MOVE_MOUNT_F_EMPTY_PATH) == 0;
  close(tree);
  return attached;
}

bool read_whole_file(const std::string& path, std::string& bytes) {
  int source = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return false;
  char block[65536];
  ssize_t got;
  while ((got = read(source, block, sizeof block)) > 0) bytes.append(block, static_cast<std::size_t>(got));
  close(source);
  return got == 0;
}

bool write_whole_file(const std::string& path, const std::string& bytes, mode_t mode) {
  int target = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (target < 0) return false;
  bool written = write(target, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(target);
  return written && chmod(path.c_str(), mode) == 0;
}

void bring_loopback_up() {
  int socket_descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (socket_descriptor < 0) return;
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  if (ioctl(socket_descriptor, SIOCGIFFLAGS, &request) == 0) {
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
    ioctl(socket_descriptor, SIOCSIFFLAGS, &request);
  }
  close(socket_descriptor);
}

// The program's side of a test, in the init's new process, which shares the
// init's memory until it execs (vfork): limits, streams, directory, no
// capability, then exec; plain system calls only. Reports an exec failure
// on channel.
// The init and the program's start run on stacks of the keeper's making,
// where the address sanitizer's bookkeeping of the thread's stack does not
// hold: they are left out of it.
#define JUDGE_OWN_STACK __attribute__((no_sanitize("address")))

[[noreturn]] JUDGE_OWN_STACK void start_test_program(const start_request& request, char* const* argv,
                                     char* const* environment, const int* streams, int channel,
                                     const char* box, uid_t user) {
  auto limit = [](int resource, std::uint64_t value) {
    rlimit set{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
    setrlimit(resource, &set);
  };
  if (request.cpu_backstop_seconds) limit(RLIMIT_CPU, request.cpu_backstop_seconds);
  if (request.has_file_limit) limit(RLIMIT_FSIZE, request.file_bytes);
  if (request.address_space_bytes) limit(RLIMIT_AS, request.address_space_bytes);
  if (request.process_limit) limit(RLIMIT_NPROC, request.process_limit);
  limit(RLIMIT_CORE, 0);
  for (int target = 0; target <= 2; ++target) {
    if (dup2(streams[target], target) != target) {
      init_report report{'e', errno};
      write(channel, &report, sizeof report);
      _exit(127);
    }
  }
  syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
  // No capability survives: none kept, none regained by exec as root of the
  // namespace, no privilege gained through a set-user-ID file. The bounding
  // set and the secure bits go first, while CAP_SETPCAP is still there.
  prctl(PR_SET_SECUREBITS, SECBIT_KEEP_CAPS_LOCKED | SECBIT_NO_SETUID_FIXUP |
                               SECBIT_NO_SETUID_FIXUP_LOCKED | SECBIT_NOROOT |
                               SECBIT_NOROOT_LOCKED);
  for (int capability = 0; capability <= 63; ++capability) prctl(PR_CAPBSET_DROP, capability);
  prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
  // The program's user of the namespace (the box's).
  int directory_error = setresgid(user, user, user) == 0 && setresuid(user, user, user) == 0
                            ? (chdir(box) == 0 ? 0 : errno)
                            : errno;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct none[2] = {};
  syscall(SYS_capset, &header, none);
  prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
  sigset_t signals;
  sigemptyset(&signals);
  sigprocmask(SIG_SETMASK, &signals, nullptr);
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) signal(signal_number, SIG_DFL);
  if (directory_error == 0) execve(argv[0], argv, environment);
  init_report report{'e', directory_error != 0 ? directory_error : errno};
  write(channel, &report, sizeof report);
  _exit(127);
}

// The init of a test: pid 1 of its namespace, in the keeper's memory (so
// that starting it copies nothing) on a stack of its own, while the keeper
// waits for the next request; plain system calls only. Waits for the harness's word
// (the init is in the cgroup by then), mounts the namespace's /proc, starts
// the program, reaps every process of the namespace, and once the program
// has ended kills the rest and reports how the program ended.
// What a test's init reads: the keeper's, left alone until the next
// request, which comes only once the init has ended.
struct init_plan {
  start_request request{};
  std::vector<char*> argv;
  char* const* environment = nullptr;
  int streams[4] = {-1, -1, -1, -1};  // standard input, output, error; the channel
  const char* box = nullptr;
  uid_t user = 0;
  char* program_stack = nullptr;  // its top: the program's start, until it execs
};

JUDGE_OWN_STACK int start_program_child(void* argument) {
  const init_plan& plan = *static_cast<const init_plan*>(argument);
  start_test_program(plan.request, plan.argv.data(), plan.environment, plan.streams,
                     plan.streams[3], plan.box, plan.user);
}

[[noreturn]] JUDGE_OWN_STACK void run_init(const init_plan& plan) {
  const int* streams = plan.streams;
  int channel = plan.streams[3];
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // Every orphan of the program's tree comes to the init, whatever it did
  // to leave its group or session.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  char word = 0;
  if (read(channel, &word, 1) != 1 || word != 'g') _exit(1);
  // Started as the harness starts a program (process_start.h): sharing the
  // init's memory, the init waiting until it has exec'd.
  pid_t program = clone(start_program_child, plan.program_stack, CLONE_VM | CLONE_VFORK | SIGCHLD,
                        const_cast<init_plan*>(&plan));
  for (int i = 0; i < 3; ++i) close(streams[i]);
  int program_status = -1;
  if (program < 0) {
    init_report report{'e', errno};
    write(channel, &report, sizeof report);
    _exit(1);
  }
  long peak_kib = 0;
  while (true) {
    int status = 0;
    rusage usage{};
    pid_t reaped = wait4(-1, &status, __WALL, &usage);
    if (reaped < 0 && errno == EINTR) continue;
    if (reaped < 0) break;
    peak_kib = std::max(peak_kib, usage.ru_maxrss);
    if (reaped == program) {
      program_status = status;
      // Every other process of the worker's namespace but its first: the
      // test's whole tree.
      kill(-1, SIGKILL);
    }
  }
  init_report report{'s', program_status, peak_kib};
  write(channel, &report, sizeof report);
  _exit(0);
}

// Enters the keeper's own namespaces (user, mount, network, host name,
// IPC) as their root, once the harness has mapped the user namespace, with
// every mount made private so that nothing done here reaches the system.
void enter_namespaces(int socket) {
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET | CLONE_NEWUTS | CLONE_NEWIPC) != 0) {
    keeper_fails(socket, "cannot make the namespaces");
  }
  // The harness maps the namespace's root to the box's user, then says so.
  char word = 'u';
  send_with(socket, &word, 1, nullptr, 0);
  if (read(socket, &word, 1) != 1 || word != 'm') _exit(1);
  if (setresgid(0, 0, 0) != 0 || setresuid(0, 0, 0) != 0) keeper_fails(socket, "cannot become the namespace's root");
  // Where setgroups is allowed (judge is root), no group of judge's is kept.
  setgroups(0, nullptr);
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    keeper_fails(socket, "cannot make the mounts private");
  }
}

// One thing the box shows at its own path, taken before the new root covers
// anything.
struct placed {
  std::string path;  // in the new root
  int tree = -1;
  bool directory = true;
  std::string link;  // a symbolic link to make instead
  bool copied = false;  // a file copied into the new root instead
  mode_t mode = 0;
  std::string bytes;  // the copied file's
};

// Everything the box is made of, taken from the system's file system while
// it is still in sight.
struct box_sources {
  std::vector<placed> places;
  std::vector<std::string> hidden;
  std::optional<std::string> writable;
  int proc = -1;
  std::vector<int> devices;
};

constexpr std::uint64_t read_only = MOUNT_ATTR_RDONLY | MOUNT_ATTR_NOSUID | MOUNT_ATTR_NODEV;

// The system directories, read-only; a directory that is a symbolic link
// (a merged /usr) is made again as that link.
void take_system_directories(int socket, box_sources& sources) {
  for (const char* name : system_directories) {
    std::string path = std::string("/") + name;
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) continue;
    if (S_ISLNK(status.st_mode)) {
      char target[4096];
      ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
      if (length > 0) sources.places.push_back({path, -1, false, std::string(target, static_cast<std::size_t>(length)), false, 0, ""});
    } else if (S_ISDIR(status.st_mode)) {
      int tree = copy_tree(path.c_str(), read_only, true);
      if (tree < 0) keeper_fails(socket, "cannot copy " + path);
      sources.places.push_back({path, tree, true, "", false, 0, ""});
    }
  }
}

// The paths of the configuration (pairs of a kind and a path, each ended by
// a NUL): those shown, read-only, the writable one, those to cover, and the
// program's user.
void take_configured_paths(int socket, const std::string& configuration, box_sources& sources,
                           uid_t& user) {
  for (std::size_t at = 0; at < configuration.size();) {
    std::size_t kind_end = configuration.find('\0', at);
    std::size_t path_end = configuration.find('\0', kind_end + 1);
    if (kind_end == std::string::npos || path_end == std::string::npos) break;
    std::string kind = configuration.substr(at, kind_end - at);
    std::string path = configuration.substr(kind_end + 1, path_end - kind_end - 1);
    at = path_end + 1;
    if (kind == "user") {
      user = static_cast<uid_t>(std::stoul(path));
      continue;
    }
    if (kind == "hidden") {
      sources.hidden.push_back(path);
      continue;
    }
    if (kind == "writable") sources.writable = path;
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) continue;
    bool inside_system = false;
    for (const char* name : system_directories) {
      std::string prefix = std::string("/") + name + "/";
      inside_system |= path.starts_with(prefix);
    }
    if (kind == "visible" && inside_system) continue;
    if (kind == "visible" && S_ISREG(status.st_mode)) {
      // A file is copied, so that the box's user may run it whatever its
      // owner and mode.
      placed copy{path, -1, false, "", true, static_cast<mode_t>(status.st_mode), ""};
      if (!read_whole_file(path, copy.bytes)) keeper_fails(socket, "cannot read " + path);
      sources.places.push_back(std::move(copy));
      continue;
    }
    int tree = copy_tree(path.c_str(), kind == "writable" ? MOUNT_ATTR_NOSUID | MOUNT_ATTR_NODEV : read_only,
                         S_ISDIR(status.st_mode));
    if (tree < 0) keeper_fails(socket, "cannot show " + path + " in the box");
    sources.places.push_back({path, tree, S_ISDIR(status.st_mode), "", false, 0, ""});
  }
}

// /proc (the worker's own is mounted over it later) and the device files.
void take_proc_and_devices(int socket, box_sources& sources) {
  sources.proc = copy_tree("/proc", MOUNT_ATTR_NOSUID | MOUNT_ATTR_NODEV | MOUNT_ATTR_NOEXEC, true);
  if (sources.proc < 0) keeper_fails(socket, "cannot copy /proc");
  for (const char* name : device_files) {
    int device = copy_tree((std::string("/dev/") + name).c_str(), MOUNT_ATTR_NOSUID | MOUNT_ATTR_NOEXEC, false);
    if (device < 0) keeper_fails(socket, std::string("cannot copy /dev/") + name);
    sources.devices.push_back(device);
  }
}

// The new root, in memory, over root (/tmp of this namespace only), with
// its /dev; /dev first, so that a path shown under /dev lands in it.
void make_root(int socket, const std::string& root, const box_sources& sources) {
  if (mount("box-root", root.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755,size=1g") != 0) {
    keeper_fails(socket, "cannot make the box's root");
  }
  mkdir((root + "/dev").c_str(), 0755);
  if (mount("box-dev", (root + "/dev").c_str(), "tmpfs", MS_NOSUID, "mode=0755,size=1g") != 0) {
    keeper_fails(socket, "cannot make the box's /dev");
  }
  for (std::size_t i = 0; i < sources.devices.size(); ++i) {
    std::string target = root + "/dev/" + device_files[i];
    close(open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    if (!attach(sources.devices[i], target)) keeper_fails(socket, "cannot place " + target);
  }
  symlink("/proc/self/fd", (root + "/dev/fd").c_str());
  symlink("/proc/self/fd/0", (root + "/dev/stdin").c_str());
  symlink("/proc/self/fd/1", (root + "/dev/stdout").c_str());
  symlink("/proc/self/fd/2", (root + "/dev/stderr").c_str());
}

// Each thing taken, at its own path in the new root.
void place_sources(int socket, const std::string& root, const box_sources& sources) {
  for (const placed& place : sources.places) {
    if (!place.link.empty()) {
      symlink(place.link.c_str(), (root + place.path).c_str());
      continue;
    }
    make_directories(root, fs::path(place.path).parent_path());
    std::string target = root + place.path;
    if (place.copied) {
      if (!write_whole_file(target, place.bytes, (place.mode | 0555) & 0755)) {
        keeper_fails(socket, "cannot copy " + place.path + " into the box");
      }
      continue;
    }
    if (place.directory) {
      mkdir(target.c_str(), 0755);
    } else {
      close(open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    }
    if (!attach(place.tree, target)) keeper_fails(socket, "cannot show " + place.path + " in the box");
  }
}

// The box: the writable directory, or a file system in memory at
// box_directory; /tmp leads into it. Returns its path.
std::string make_box(int socket, const std::string& root, const box_sources& sources) {
  std::string box = sources.writable ? *sources.writable : box_directory;
  if (!sources.writable) {
    mkdir((root + box).c_str(), 0700);
    if (mount("box", (root + box).c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0700,size=1m") != 0) {
      keeper_fails(socket, "cannot make the box");
    }
  }
  symlink(box.c_str(), (root + "/tmp").c_str());
  return box;
}

// Covers each hidden directory in sight with an empty read-only one; made
// after every path is placed, so that the covers lie over what was shown.
void cover_hidden(int socket, const std::string& root, const box_sources& sources) {
  for (const std::string& path : sources.hidden) {
    struct stat status {};
    std::string target = root + path;
    if (lstat(target.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) continue;
    // A file shown that lies inside (a submission of the problem whose tests
    // are covered) is copied again into the cover, which is then made
    // read-only: it alone of that directory stays in sight.
    std::vector<const placed*> inside;
    std::size_t bytes = 4096;
    for (const placed& place : sources.places) {
      if (place.copied && place.path.starts_with(path + "/")) {
        inside.push_back(&place);
        bytes += place.bytes.size() + 4096 * (1 + fs::path(place.path).relative_path().string().size());
      }
    }
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (mount("hidden", target.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
      keeper_fails(socket, "cannot cover " + path);
    for (const placed* place : inside) {
      make_directories(target, fs::path(place->path.substr(path.size())).parent_path());
      if (!write_whole_file(root + place->path, place->bytes, (place->mode | 0555) & 0755))
        keeper_fails(socket, "cannot copy " + place->path + " into the box");
    }
    if (mount("hidden", target.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
              options.c_str()) != 0)
      keeper_fails(socket, "cannot cover " + path);
  }
}

// Names the host, brings the loopback up, and makes root the keeper's root,
// read-only, with the system's file system gone from sight.
void enter_root(int socket, const std::string& root) {
  sethostname("box", 3);
  bring_loopback_up();
  if (chdir(root.c_str()) != 0 || syscall(SYS_pivot_root, ".", ".") != 0 ||
      umount2(".", MNT_DETACH) != 0 || chdir("/") != 0) {
    keeper_fails(socket, "cannot enter the box's root");
  }
  mount_attr attribute{};
  attribute.attr_set = MOUNT_ATTR_RDONLY;
  mount_setattr(AT_FDCWD, "/", 0, &attribute, sizeof attribute);
  mount_setattr(AT_FDCWD, "/dev", 0, &attribute, sizeof attribute);
}

// Sets the box's file system up once: the namespaces, the system read-only,
// /dev, /proc, the box, and the paths of the configuration; ends in the new
// root. Returns the box's descriptor, and its directory in box. The steps
// keep this order: every source is taken before the new root covers /tmp,
// the covers are made after every path is placed. Each step's failure ends
// the keeper the same way, keeper_fails.
int set_up_box(int socket, const std::string& configuration, std::string& box, uid_t& user) {
  enter_namespaces(socket);
  box_sources sources;
  take_system_directories(socket, sources);
  take_configured_paths(socket, configuration, sources, user);
  take_proc_and_devices(socket, sources);

  const std::string root = "/tmp";
  make_root(socket, root, sources);
  place_sources(socket, root, sources);
  mkdir((root + "/proc").c_str(), 0555);
  if (!attach(sources.proc, root + "/proc")) keeper_fails(socket, "cannot place /proc");
  box = make_box(socket, root, sources);
  cover_hidden(socket, root, sources);
  int box_descriptor = open((root + box).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (box_descriptor < 0 || fchown(box_descriptor, user, user) != 0) {
    keeper_fails(socket, "cannot open the box");
  }
  enter_root(socket, root);
  return box_descriptor;
}

// Makes the worker's process namespace and its first process, which mounts
// the namespace's /proc and then only sweeps on order: it kills every other
// process of the namespace and reaps them all. Each test's init is an
// ordinary process of the namespace, so that a test costs no namespace and
// no mount, and /proc shows the test's processes and the first one only.
void start_first_process(int socket, int& sweep_order, int& sweep_done) {
  int order[2], done[2];
  if (unshare(CLONE_NEWPID) != 0 || pipe2(order, O_CLOEXEC) != 0 || pipe2(done, O_CLOEXEC) != 0) {
    keeper_fails(socket, "cannot make the process namespace");
  }
  pid_t first = fork();
  if (first == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    char word = mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) == 0 ? 'p' : '!';
    write(done[1], &word, 1);
    while (read(order[0], &word, 1) == 1) {
      // Killed and reaped until none is left: what the kill missed while
      // it forked is killed on the next round.
      while (true) {
        kill(-1, SIGKILL);
        pid_t reaped = waitpid(-1, nullptr, __WALL);
        if (reaped < 0 && errno == ECHILD) break;
      }
      write(done[1], "d", 1);
    }
    _exit(0);
  }
  char word = 0;
  if (first < 0 || read(done[0], &word, 1) != 1 || word != 'p') {
    keeper_fails(socket, "cannot make the box's /proc");
  }
  close(order[0]);
  close(done[1]);
  sweep_order = order[1];
  sweep_done = done[0];
}

JUDGE_OWN_STACK int init_main(void* argument) { run_init(*static_cast<const init_plan*>(argument)); }

constexpr std::size_t init_stack_bytes = 256 * 1024;

// What the keeper holds from its set-up to its end. A test's init runs in
// the keeper's memory and reads its plan, its environment and its stacks
// here while the keeper waits for the next request, so none of it moves.
struct keeper_state {
  keeper_state() = default;
  keeper_state(const keeper_state&) = delete;
  keeper_state& operator=(const keeper_state&) = delete;

  int socket = -1;
  std::string buffer = std::string(message_bytes, '\0');  // the message received last
  std::string box;              // the box's directory, as the program sees it
  std::uint64_t box_bytes = 0;  // the box's size set last; 0: as it was made
  int sweep_order = -1;         // the worker's first process's pipes
  int sweep_done = -1;
  std::string path, home, temporary;
  char* environment[5] = {};
  std::unique_ptr<char[]> init_stack;
  std::unique_ptr<char[]> program_stack;
  init_plan plan;
};

// Sets the box up from the harness's configuration and makes the worker's
// first process, then sends the harness the box's descriptor: the sign that
// the keeper is ready. A failure ends the keeper (keeper_fails).
void set_up_keeper(keeper_state& keeper) {
  int descriptors[4];
  std::size_t count = 0;
  ssize_t got = receive_with(keeper.socket, keeper.buffer.data(), keeper.buffer.size(), descriptors, count);
  if (got < 0) _exit(1);
  int box_descriptor = set_up_box(keeper.socket, keeper.buffer.substr(0, static_cast<std::size_t>(got)),
                                  keeper.box, keeper.plan.user);
  start_first_process(keeper.socket, keeper.sweep_order, keeper.sweep_done);
  char ready = 'k';
  if (!send_with(keeper.socket, &ready, 1, &box_descriptor, 1)) _exit(1);
  close(box_descriptor);
}

// What every test's init reads besides its request, made once: the
// program's clean environment, the box, and the stacks of the init and of
// the program's start.
void prepare_inits(keeper_state& keeper) {
  keeper.home = "HOME=" + keeper.box;
  keeper.temporary = "TMPDIR=" + keeper.box;
  keeper.path = std::string("PATH=") + sandbox_path;
  char* environment[] = {keeper.path.data(), keeper.home.data(), keeper.temporary.data(),
                         const_cast<char*>("LANG=C.UTF-8"), nullptr};
  std::copy(std::begin(environment), std::end(environment), keeper.environment);
  init_plan& plan = keeper.plan;
  plan.environment = keeper.environment;
  plan.box = keeper.box.c_str();
  plan.argv.reserve(1024);
  keeper.init_stack.reset(new char[init_stack_bytes]);
  keeper.program_stack.reset(new char[init_stack_bytes]);
  plan.program_stack = keeper.program_stack.get() + init_stack_bytes;
}

// A sweep: the first process kills what is left of the last test; the
// harness is told once it has.
void sweep(const keeper_state& keeper) {
  char done = 0;
  bool swept = write(keeper.sweep_order, "w", 1) == 1 && read(keeper.sweep_done, &done, 1) == 1;
  send_with(keeper.socket, swept ? "d" : "!", 1, nullptr, 0);
}

// A message that is no request: its descriptors closed, the harness told.
void refuse_request(keeper_state& keeper, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) close(keeper.plan.streams[i]);
  int failure = -EINVAL;
  send_with(keeper.socket, &failure, sizeof failure, nullptr, 0);
}

// Reads a test's request of size bytes into the plan: its fixed part, then
// the program and its arguments, as many as the message and argv hold.
void read_request(keeper_state& keeper, std::size_t size) {
  init_plan& plan = keeper.plan;
  std::memcpy(&plan.request, keeper.buffer.data(), sizeof plan.request);
  plan.argv.clear();
  for (std::size_t at = sizeof plan.request;
       at < size && plan.argv.size() + 1 < plan.argv.capacity() &&
       plan.argv.size() < plan.request.word_count;) {
    plan.argv.push_back(keeper.buffer.data() + at);
    at += std::strlen(keeper.buffer.data() + at) + 1;
  }
  plan.argv.push_back(nullptr);
}

// Gives the box in memory the size the request asks for, so that what the
// program may write is bounded by it; remounted only when the size changes.
void resize_box(keeper_state& keeper) {
  std::uint64_t wanted = keeper.plan.request.box_bytes;
  if (keeper.box != box_directory || wanted == keeper.box_bytes) return;
  std::string size = "size=" + std::to_string(wanted);
  if (mount(nullptr, keeper.box.c_str(), nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV, size.c_str()) == 0) {
    keeper.box_bytes = wanted;
  }
}

// Starts the test's init as a child of judge (CLONE_PARENT), in the
// keeper's memory, and tells the harness its process id, or -errno.
void start_init(keeper_state& keeper, std::size_t count) {
  int flags = CLONE_VM | CLONE_PARENT;
  int init = clone(init_main, keeper.init_stack.get() + init_stack_bytes, flags, &keeper.plan);
  int reply = init > 0 ? init : -errno;
  for (std::size_t i = 0; i < count; ++i) close(keeper.plan.streams[i]);
  send_with(keeper.socket, &reply, sizeof reply, nullptr, 0);
}

}  // namespace

int sandbox_keeper_command(int argc, char** argv) {
  if (argc < 3) return 2;
  int socket = std::atoi(argv[2]);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() == 1) _exit(1);
  keeper_state keeper;
  keeper.socket = socket;
  set_up_keeper(keeper);
  prepare_inits(keeper);

  // One request per test, until the harness closes its end.
  while (true) {
    std::size_t count = 0;
    ssize_t got = receive_with(keeper.socket, keeper.buffer.data(), keeper.buffer.size(),
                               keeper.plan.streams, count);
    if (got < 0) _exit(0);
    if (count == 0 && got == 1 && keeper.buffer[0] == 'w') {
      sweep(keeper);
    } else if (count != 4 || static_cast<std::size_t>(got) < sizeof(start_request)) {
      refuse_request(keeper, count);
    } else {
      read_request(keeper, static_cast<std::size_t>(got));
      resize_box(keeper);
      start_init(keeper, count);
    }
  }
}

namespace {

// The worker's cgroup under the configuration's limits, or none with the
// reason in why_not: the sandbox then counts as the fallback does.
std::unique_ptr<control_group> make_worker_group(const sandbox_config& config, std::string& why_not) {
  expected<std::unique_ptr<control_group>> group = control_group::make();
  if (!group) {
    why_not = describe(group.error());
    return nullptr;
  }
  // The keeper and the init are in the group too.
  if (!(*group)->set_limits(config.memory_bytes, config.process_limit + 2)) {
    why_not = "the cgroup refuses its limits";
    return nullptr;
  }
  return std::move(*group);
}

// Starts judge again as `judge sandbox-keeper 3`, its descriptor 3 the
// other end of keeper_socket; why not, when it cannot (keeper_socket, once
// made, is still the caller's to close).
expected<void> start_keeper(int& keeper_socket, pid_t& keeper) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
    return system_failure("cannot make the keeper's socket", errno);
  keeper_socket = ends[0];
  std::string keeper_end = std::to_string(3);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
  char name[] = "judge";
  char subcommand[] = "sandbox-keeper";
  char* arguments[] = {name, subcommand, keeper_end.data(), nullptr};
  int spawned = posix_spawn(&keeper, "/proc/self/exe", &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  if (spawned != 0) {
    keeper = -1;
    return system_failure("cannot start the sandbox's keeper", spawned);
  }
  return {};
}

// What the keeper sets the box up from: pairs of a kind and a path, each
// ended by a NUL.
std::string keeper_configuration(const sandbox_config& config, bool as_root) {
  std::string configuration;
  auto add = [&configuration](const char* kind, const fs::path& path) {
    configuration += kind;
    configuration += '\0';
    configuration += path.string();
    configuration += '\0';
  };
  for (const fs::path& path : config.visible) add("visible", path);
  for (const fs::path& path : config.hidden) add("hidden", path);
  if (config.writable) add("writable", *config.writable);
  // Run as root, the namespace's root is judge's (so that the keeper reaches
  // what judge reaches) and the program is its user 1, the box's user.
  add("user", as_root ? "1" : "0");
  return configuration;
}

// Maps the keeper's user namespace: run as root, its root to judge's and
// its user 1 to the box's user (and group); else its root to judge's user.
bool map_box_user(pid_t keeper, bool as_root, uid_t user, gid_t group_id) {
  std::string process = "/proc/" + std::to_string(keeper);
  std::string users = as_root ? "0 0 1\n1 " + std::to_string(user) + " 1\n"
                              : "0 " + std::to_string(user) + " 1\n";
  std::string groups = as_root ? "0 0 1\n1 " + std::to_string(group_id) + " 1\n"
                               : "0 " + std::to_string(group_id) + " 1\n";
  return (as_root || write_control_file(process + "/setgroups", "deny")) &&
         write_control_file(process + "/uid_map", users) && write_control_file(process + "/gid_map", groups);
}

// The keeper's answer to its configuration, once the user mapping it asks
// for is made: the box's descriptor, or why there is none (the keeper's own
// reason, when it said why it failed).
expected<int> wait_for_box(int socket, pid_t keeper, bool as_root, uid_t user, gid_t group_id) {
  char reply[4096];
  int descriptors[4];
  std::size_t count = 0;
  ssize_t got = receive_with(socket, reply, sizeof reply, descriptors, count);
  if (got == 1 && reply[0] == 'u') {
    if (!map_box_user(keeper, as_root, user, group_id))
      return system_failure("cannot map the box's user", errno);
    char word = 'm';
    send_with(socket, &word, 1, nullptr, 0);
    got = receive_with(socket, reply, sizeof reply, descriptors, count);
  }
  if (got == 1 && reply[0] == 'k' && count == 1) return descriptors[0];
  for (std::size_t i = 0; i < count; ++i) close(descriptors[i]);
  return failure{failure_kind::system, {},
                 got > 1 && reply[0] == '!' ? std::string(reply + 1, static_cast<std::size_t>(got - 1))
                                            : "the sandbox's keeper ended at its start"};
}

}  // namespace

sandbox::sandbox(const sandbox_config& config)
    : memory_bytes_(config.memory_bytes), process_limit_(config.process_limit) {
  unsigned worker = workers_made++;
  bool as_root = geteuid() == 0;
  uid_t user = as_root ? box_user_base + worker : geteuid();
  gid_t group_id = as_root ? box_user_base + worker : getegid();
  user_ = user;

  group_ = make_worker_group(config, why_no_group_);
  if (config.writable && as_root && chown(config.writable->c_str(), user, group_id) != 0) {
    status_ = system_failure("cannot give the build directory to the box's user", errno);
    return;
  }
  if (expected<void> started = start_keeper(keeper_socket_, keeper_); !started) {
    status_ = started.error();
    return;
  }
  std::string configuration = keeper_configuration(config, as_root);
  send_with(keeper_socket_, configuration.data(), configuration.size(), nullptr, 0);
  expected<int> made = wait_for_box(keeper_socket_, keeper_, as_root, user, group_id);
  if (!made) {
    status_ = made.error();
    return;
  }
  int box = *made;

  // The keeper joins the cgroup once, set up, so that every init is born
  // in it: moving a process into a cgroup costs each test a wait for the
  // kernel's readers (milliseconds), starting one there costs nothing.
  // What the keeper holds was charged before it joined; only what it uses
  // from now on counts, and it waits while a test runs.
  if (group_ && !group_->add(keeper_)) {
    why_no_group_ = std::string("cannot move the keeper into its cgroup: ") + std::strerror(errno);
    group_.reset();
  }
  box_ = box;
  box_path_ = config.writable ? *config.writable : fs::path(box_directory);
  writable_ = config.writable.has_value();
}

sandbox::~sandbox() {
  close_descriptor(test_channel_);
  close_descriptor(box_);
  close_descriptor(keeper_socket_);
  if (keeper_ > 0) {
    kill(keeper_, SIGKILL);
    while (waitpid(keeper_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

expected<pid_t> sandbox::start(const sandbox_start& what) {
  close_descriptor(test_channel_);
  start_request request{};
  request.cpu_backstop_seconds = what.cpu_backstop_seconds.value_or(0);
  request.has_file_limit = what.file_bytes.has_value();
  request.file_bytes = what.file_bytes.value_or(0);
  request.address_space_bytes = group_ ? 0 : what.address_space_bytes.value_or(0);
  request.process_limit = group_ ? 0 : process_limit_;
  request.box_bytes = std::max<std::uint64_t>(what.box_bytes, 64 * 1024);
  std::string message(reinterpret_cast<const char*>(&request), sizeof request);
  message += what.program;
  message += '\0';
  std::uint32_t words = 1;
  for (char* const* word = what.argv + 1; *word != nullptr; ++word, ++words) {
    message += *word;
    message += '\0';
  }
  std::memcpy(message.data() + offsetof(start_request, word_count), &words, sizeof words);
  if (message.size() > message_bytes)
    return failure{failure_kind::usage, {}, "the program's arguments are too long for the sandbox"};
  int channel[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, channel) != 0)
    return system_failure("cannot make the test's channel", errno);
  static const int null_input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  int streams[4] = {what.input >= 0 ? what.input : null_input, what.output, what.error_output,
                    channel[1]};
  bool sent = send_with(keeper_socket_, message.data(), message.size(), streams, 4);
  close(channel[1]);
  int reply = -EPIPE;
  std::size_t count = 0;
  int descriptors[4];
  if (!sent || receive_with(keeper_socket_, &reply, sizeof reply, descriptors, count) < 0) {
    reply = -EPIPE;
  }
  for (std::size_t i = 0; i < count; ++i) close(descriptors[i]);
  if (reply <= 0) {
    close(channel[0]);
    return system_failure("the sandbox cannot start the program", -reply);
  }
  pid_t init = reply;
  setpgid(init, init);
  if (group_) group_->start_test();
  char go = 'g';
  write(channel[0], &go, 1);
  test_channel_ = channel[0];
  return init;
}

int sandbox::program_status(int& exec_error, std::uint64_t& peak_memory_bytes) {
  exec_error = 0;
  int status = -1;
  bool reported = false;
  init_report report{};
  while (test_channel_ >= 0 &&
         recv(test_channel_, &report, sizeof report, MSG_DONTWAIT) == sizeof report) {
    if (report.kind == 'e') exec_error = report.value;
    if (report.kind == 's') {
      reported = true;
      status = report.value;
      peak_memory_bytes = static_cast<std::uint64_t>(report.peak_kib) * 1024;
    }
  }
  close_descriptor(test_channel_);
  // An init that did not report was killed before it had killed and reaped
  // the program's tree: its orphans went to the namespace's first process,
  // which sweeps them away now, before anything else runs.
  if (!reported) {
    char word = 'w', done = 0;
    int descriptors[4];
    std::size_t count = 0;
    send_with(keeper_socket_, &word, 1, nullptr, 0);
    receive_with(keeper_socket_, &done, 1, descriptors, count);
  }
  return status;
}

}  // namespace judge
