// run_process for the one-file checkers: the checker is not a program of its
// own there, and a sandbox may hold no other file of ours to start. The
// checker's main routine is linked in, renamed korlane_checker_main; each run
// forks a child that enters the directory, sends its standard output and its
// standard error (the one line of the checker's reason) into pipes and calls
// it. The checker ends the child with its exit status, as the program would
// end.
#include <fcntl.h>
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
                                      const process_limits& limits, int output, int errors) {
  int null_input = open("/dev/null", O_RDONLY);
  if (chdir(directory.c_str()) != 0 || null_input < 0 || dup2(null_input, 0) < 0 ||
      dup2(output, 1) < 0 || dup2(errors, 2) < 0)
    _exit(127);
  if (limits.cpu) {
    rlim_t seconds =
        static_cast<rlim_t>(std::ceil(std::chrono::duration<double>(*limits.cpu).count()));
    rlimit cpu{seconds, seconds + 1};
    setrlimit(RLIMIT_CPU, &cpu);
  }
  if (limits.wall) {
    alarm(static_cast<unsigned>(std::ceil(std::chrono::duration<double>(*limits.wall).count())));
  }
  std::vector<std::string> words = command;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  korlane_checker_main(static_cast<int>(words.size()), argv.data());
  _exit(0);
}

// Reads descriptor to its end, keeping the first limit bytes in kept.
void read_to_end(int descriptor, std::size_t limit, std::string& kept, bool& cut) {
  char chunk[4096];
  for (;;) {
    ssize_t got = read(descriptor, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    std::size_t room = limit - std::min(limit, kept.size());
    std::size_t taken = std::min(room, static_cast<std::size_t>(got));
    kept.append(chunk, taken);
    cut = cut || taken < static_cast<std::size_t>(got);
  }
  close(descriptor);
}

}  // namespace

process_result run_process(const std::vector<std::string>& command,
                           const std::filesystem::path& directory, const process_limits& limits,
                           const process_streams&) {
  process_result result;
  int output[2];
  int errors[2];
  if (pipe2(output, O_CLOEXEC) != 0) {
    result.start_error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return result;
  }
  if (pipe2(errors, O_CLOEXEC) != 0) {
    result.start_error = std::string("cannot make a pipe: ") + std::strerror(errno);
    close(output[0]);
    close(output[1]);
    return result;
  }
  // What waits in this process's buffers must not be written twice.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) {
    result.start_error = std::string("cannot fork: ") + std::strerror(errno);
    for (int end : {output[0], output[1], errors[0], errors[1]}) close(end);
    return result;
  }
  if (child == 0) run_checker_routine(command, directory, limits, output[1], errors[1]);
  close(output[1]);
  close(errors[1]);
  // The checker writes at most one short line on standard error, which its
  // pipe holds while standard output is read.
  read_to_end(output[0], limits.captured_bytes, result.standard_output, result.output_cut);
  read_to_end(errors[0], limits.captured_bytes, result.standard_error, result.output_cut);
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
