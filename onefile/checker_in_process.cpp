// run_process for the one-file checkers: the checker is not a program of its
// own there, and a sandbox may hold no other file of ours to start. The
// checker's main routine is linked in, renamed korlane_checker_main; each run
// forks a child that enters the directory, sends its standard output and
// standard error into pipes and calls it. The checker ends the child with
// its exit status, as the program would end.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "process.h"

int korlane_checker_main(int argc, char** argv);

namespace judge {
namespace {

// In the child: never returns.
[[noreturn]] void run_checker_routine(const std::vector<std::string>& command,
                                      const std::filesystem::path& directory,
                                      const process_limits& limits, int output, int error) {
  int null_input = open("/dev/null", O_RDONLY);
  if (chdir(directory.c_str()) != 0 || null_input < 0 || dup2(null_input, 0) < 0 ||
      dup2(output, 1) < 0 || dup2(error, 2) < 0)
    _exit(127);
  if (limits.cpu_seconds > 0) {
    rlim_t seconds = static_cast<rlim_t>(std::ceil(limits.cpu_seconds));
    rlimit cpu{seconds, seconds + 1};
    setrlimit(RLIMIT_CPU, &cpu);
  }
  if (limits.wall_seconds > 0) alarm(static_cast<unsigned>(std::ceil(limits.wall_seconds)));
  std::vector<std::string> words = command;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  korlane_checker_main(static_cast<int>(words.size()), argv.data());
  _exit(0);
}

// Appends what fits of bytes to kept, at most limit in all.
void keep(std::string& kept, const char* bytes, std::size_t size, std::size_t limit,
          bool& cut) {
  std::size_t room = limit - std::min(limit, kept.size());
  kept.append(bytes, std::min(room, size));
  cut = cut || size > room;
}

}  // namespace

process_result run_process(const std::vector<std::string>& command,
                           const std::filesystem::path& directory, const process_limits& limits) {
  process_result result;
  int output[2], error[2];
  if (pipe2(output, O_CLOEXEC) != 0 || pipe2(error, O_CLOEXEC) != 0) {
    result.start_error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return result;
  }
  // What waits in this process's buffers must not be written twice.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) {
    result.start_error = std::string("cannot fork: ") + std::strerror(errno);
    for (int fd : {output[0], output[1], error[0], error[1]}) close(fd);
    return result;
  }
  if (child == 0) run_checker_routine(command, directory, limits, output[1], error[1]);
  close(output[1]);
  close(error[1]);
  pollfd streams[2] = {{output[0], POLLIN, 0}, {error[0], POLLIN, 0}};
  std::string* kept[2] = {&result.standard_output, &result.standard_error};
  int open_streams = 2;
  while (open_streams > 0) {
    if (poll(streams, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      char chunk[4096];
      ssize_t got = read(streams[i].fd, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        close(streams[i].fd);
        streams[i].fd = -1;
        --open_streams;
        continue;
      }
      keep(*kept[i], chunk, static_cast<std::size_t>(got), limits.captured_bytes,
           result.output_cut);
    }
  }
  for (const pollfd& stream : streams) {
    if (stream.fd >= 0) close(stream.fd);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      result.start_error = std::string("cannot wait for the checker: ") + std::strerror(errno);
      return result;
    }
  }
  if (WIFEXITED(status)) {
    result.ending = process_ending::exited;
    result.exit_status = WEXITSTATUS(status);
  } else {
    result.signal = WTERMSIG(status);
    result.ending = result.signal == SIGALRM  ? process_ending::wall_limit
                    : result.signal == SIGXCPU ? process_ending::cpu_limit
                                               : process_ending::signalled;
  }
  return result;
}

}  // namespace judge
