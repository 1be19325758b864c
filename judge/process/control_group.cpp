#include "control_group.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "scratch.h"

namespace judge {
namespace {

constexpr const char* cgroup_root = "/sys/fs/cgroup";

// The path of judge's own group in the hierarchy named key in
// /proc/self/cgroup ("" for the unified one, else a controller's name).
std::optional<std::string> own_group(const std::string& key) {
  std::ifstream table("/proc/self/cgroup");
  for (std::string line; std::getline(table, line);) {
    std::size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    std::string controllers = line.substr(first + 1, second - first - 1);
    std::stringstream names(controllers);
    bool matches = key.empty() && controllers.empty();
    for (std::string name; !key.empty() && std::getline(names, name, ',');) matches |= name == key;
    if (matches) return line.substr(second + 1);
  }
  return std::nullopt;
}

std::string read_from(int file) {
  char text[4096];
  ssize_t got = pread(file, text, sizeof text - 1, 0);
  return got > 0 ? std::string(text, static_cast<std::size_t>(got)) : std::string();
}

// The number after "key " in a file of "key value" lines; 0 when absent.
std::uint64_t keyed_value(const std::string& text, const std::string& key) {
  std::size_t at = 0;
  while ((at = text.find(key + " ", at)) != std::string::npos) {
    if (at == 0 || text[at - 1] == '\n') return std::strtoull(text.c_str() + at + key.size() + 1, nullptr, 10);
    at += key.size();
  }
  return 0;
}

std::uint64_t number_in(int file) {
  return file < 0 ? 0 : std::strtoull(read_from(file).c_str(), nullptr, 10);
}

int open_counter(const std::string& path, int flags = O_RDONLY) {
  return open(path.c_str(), flags | O_CLOEXEC);
}

}  // namespace

bool write_control_file(const std::string& path, const std::string& text) {
  int file = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (file < 0) return false;
  bool written = write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(file);
  return written;
}

expected<std::unique_ptr<control_group>> control_group::make() {
  auto refused = [](std::string why) { return failure{failure_kind::system, {}, std::move(why)}; };
  static std::atomic<unsigned> made{0};
  std::string name = "judge-" + std::to_string(getpid()) + "-" + std::to_string(made++) + "-" +
                     random_name("");
  std::unique_ptr<control_group> group(new control_group());
  std::string root = cgroup_root;
  if (access((root + "/cgroup.controllers").c_str(), F_OK) == 0) {
    // The unified layout: memory and pids must be enabled for judge's
    // group's children.
    group->unified_ = true;
    std::optional<std::string> own = own_group("");
    if (!own) {
      return refused("judge's own cgroup is not in /proc/self/cgroup");
    }
    std::string parent = root + *own;
    write_control_file(parent + "/cgroup.subtree_control", "+memory +pids");
    std::string directory = parent + "/" + name;
    if (mkdir(directory.c_str(), 0755) != 0) {
      return refused("cannot make a cgroup in " + parent + ": " + std::strerror(errno));
    }
    group->directories_.push_back(directory);
    if (access((directory + "/memory.max").c_str(), F_OK) != 0 ||
        access((directory + "/pids.max").c_str(), F_OK) != 0) {
      return refused("the memory and pids controllers are not delegated to " + parent);
    }
    group->cpu_ = open_counter(directory + "/cpu.stat");
    group->events_ = open_counter(directory + "/memory.events");
    group->peak_ = open_counter(directory + "/memory.peak", O_RDWR);
    group->current_ = open_counter(directory + "/memory.current");
    write_control_file(directory + "/memory.swap.max", "0");
    return group;
  }
  // The hybrid layout: one group in each of the v1 hierarchies.
  for (const char* controller : {"memory", "pids", "cpuacct"}) {
    std::optional<std::string> own = own_group(controller);
    std::string parent = root + "/" + controller + own.value_or("/");
    std::string directory = parent + (parent.ends_with("/") ? "" : "/") + name;
    if (!own || mkdir(directory.c_str(), 0755) != 0) {
      return refused(std::string("cannot make a cgroup of the ") + controller + " controller in " +
                parent + ": " + (own ? std::strerror(errno) : "no such hierarchy"));
    }
    group->directories_.push_back(directory);
  }
  group->peak_ = open_counter(group->directories_[0] + "/memory.max_usage_in_bytes", O_RDWR);
  group->events_ = open_counter(group->directories_[0] + "/memory.oom_control");
  group->cpu_ = open_counter(group->directories_[2] + "/cpuacct.usage");
  if (group->peak_ < 0 || group->cpu_ < 0) {
    return refused("the cgroup's memory or CPU counters cannot be read");
  }
  return group;
}

control_group::~control_group() {
  for (int file : {cpu_, peak_, current_, events_}) {
    if (file >= 0) close(file);
  }
  for (const std::string& directory : directories_) {
    // The last process may take a moment to leave the group.
    for (int attempt = 0; attempt < 100 && rmdir(directory.c_str()) != 0 && errno == EBUSY;
         ++attempt) {
      usleep(1000);
    }
  }
}

bool control_group::set_limits(std::optional<std::uint64_t> memory_bytes, unsigned processes) {
  std::string memory = memory_bytes ? std::to_string(*memory_bytes) : unified_ ? "max" : "-1";
  std::string count = std::to_string(processes);
  if (unified_) {
    return write_control_file(directories_[0] + "/memory.max", memory) &&
           write_control_file(directories_[0] + "/pids.max", count);
  }
  // memsw cannot be set below the memory limit, nor the memory limit above
  // memsw: the order depends on the direction; its file is absent without swap.
  std::string memsw = directories_[0] + "/memory.memsw.limit_in_bytes";
  bool has_memsw = access(memsw.c_str(), F_OK) == 0;
  if (has_memsw) write_control_file(memsw, "-1");
  bool set = write_control_file(directories_[0] + "/memory.limit_in_bytes", memory);
  if (has_memsw) set = write_control_file(memsw, memory) && set;
  return set && write_control_file(directories_[1] + "/pids.max", count);
}

bool control_group::add(pid_t process) {
  std::string number = std::to_string(process);
  for (const std::string& directory : directories_) {
    if (!write_control_file(directory + "/cgroup.procs", number)) return false;
  }
  return true;
}

void control_group::start_test() {
  // Writing to the peak resets it: for memory.peak as seen through this
  // descriptor, for max_usage_in_bytes for everyone.
  peak_polled_ = peak_ < 0 || pwrite(peak_, "0", 1, 0) != 1;
  polled_peak_ = 0;
  cpu_at_start_ = 0;
  cpu_at_start_ = static_cast<std::uint64_t>(cpu_seconds() * 1e9);
  oom_kills_at_start_ = oom_kills();
}

double control_group::cpu_seconds() const {
  if (unified_) {
    std::uint64_t microseconds = keyed_value(read_from(cpu_), "usage_usec");
    return static_cast<double>(microseconds * 1000 - cpu_at_start_) / 1e9;
  }
  return static_cast<double>(number_in(cpu_) - cpu_at_start_) / 1e9;
}

void control_group::look_at_memory() {
  if (peak_polled_) polled_peak_ = std::max(polled_peak_, number_in(current_));
}

std::uint64_t control_group::peak_memory_bytes() const {
  return peak_polled_ ? polled_peak_ : number_in(peak_);
}

std::uint64_t control_group::oom_kills() const {
  return events_ < 0 ? 0 : keyed_value(read_from(events_), "oom_kill");
}

bool control_group::memory_limit_hit() const { return oom_kills() > oom_kills_at_start_; }

}  // namespace judge
