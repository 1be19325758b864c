#include "program_run.h"

#include "error_stop_line.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

namespace testing_support {

bool is_error_line(const std::string& text, int error) {
  constexpr std::string_view line_end = "\r\n";
  std::string_view line(text);
  if (!line.ends_with(line_end)) return false;
  line.remove_suffix(line_end.size());
  std::optional<dos::error_stop_line::fields> fields = dos::error_stop_line::parse(line);
  return fields && fields->error == error;
}

namespace {

// Sets up the child's standard streams and limits, then becomes the program.
// Runs between fork and exec, so it only makes system calls.
[[noreturn]] void become_program(const std::string& binary, std::vector<char*>& argv,
                                 const std::filesystem::path& directory,
                                 const run_surroundings& surroundings, int input_pipe,
                                 int output_pipe, int error_pipe) {
  // The program meets the signals' defaults, whatever this process set.
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXFSZ, SIG_DFL);
  if (surroundings.output == output_to::all_closed) {
    close(0);
  } else if (input_pipe >= 0) {
    dup2(input_pipe, 0);
  } else {
    int null_input = open("/dev/null", O_RDONLY);
    dup2(null_input, 0);
    close(null_input);
  }
  switch (surroundings.output) {
    case output_to::captured:
    case output_to::broken_pipe:
      dup2(output_pipe, 1);
      break;
    case output_to::closed:
      close(1);
      break;
    case output_to::full_device: {
      int full = open("/dev/full", O_WRONLY);
      dup2(full, 1);
      close(full);
      break;
    }
    case output_to::all_closed:
      close(1);
      close(2);
      break;
  }
  if (error_pipe >= 0 && surroundings.output != output_to::all_closed) dup2(error_pipe, 2);
  if (surroundings.file_size_limit) {
    rlimit limit{static_cast<rlim_t>(*surroundings.file_size_limit),
                 static_cast<rlim_t>(*surroundings.file_size_limit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (chdir(directory.c_str()) != 0) _exit(126);
  execv(binary.c_str(), argv.data());
  _exit(127);
}

// Writes all of text to the descriptor, then closes it; a program that stops
// reading early leaves the rest unwritten.
void feed(int descriptor, std::string text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t wrote = write(descriptor, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;
    done += static_cast<std::size_t>(wrote);
  }
  close(descriptor);
}

// Reads each open descriptor into its string until every one has ended, or
// the program has ended and what it wrote has been read, and closes them; -1
// is no stream. A process the program left behind may hold a stream open for
// long after; what it writes once the program has ended is not the program's.
void read_until_closed(std::vector<std::pair<int, std::string*>> streams, int program_ended) {
  std::vector<pollfd> watched;
  for (const auto& stream : streams)
    if (stream.first >= 0) watched.push_back(pollfd{stream.first, POLLIN, 0});
  bool ended = false;
  while (!watched.empty()) {
    if (!ended) {
      std::vector<pollfd> waited = watched;
      if (program_ended >= 0) waited.push_back(pollfd{program_ended, POLLIN, 0});
      if (poll(waited.data(), waited.size(), -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      for (std::size_t i = 0; i < watched.size(); ++i) watched[i].revents = waited[i].revents;
      if (program_ended >= 0 && waited.back().revents != 0) {
        // The program has gone: from here on each stream is read to what it
        // holds now, without waiting for more.
        ended = true;
        for (pollfd& stream : watched) {
          fcntl(stream.fd, F_SETFL, fcntl(stream.fd, F_GETFL) | O_NONBLOCK);
          stream.revents = POLLIN;
        }
      }
    }
    for (std::size_t i = watched.size(); i-- > 0;) {
      if (watched[i].revents == 0) continue;
      char chunk[4096];
      ssize_t got = read(watched[i].fd, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got > 0) {
        for (const auto& stream : streams)
          if (stream.first == watched[i].fd)
            stream.second->append(chunk, static_cast<std::size_t>(got));
        continue;
      }
      close(watched[i].fd);
      watched.erase(watched.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

}  // namespace

program_result run_program(const std::string& binary, const std::vector<std::string>& arguments,
                           const std::filesystem::path& directory,
                           const run_surroundings& surroundings) {
  // A program that ends before it has read all of its standard input must not
  // end this process with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);

  int output_pipe[2];
  if (pipe2(output_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (surroundings.output == output_to::broken_pipe) {
    close(output_pipe[0]);
    output_pipe[0] = -1;
  }
  int error_pipe[2] = {-1, -1};
  if (surroundings.capture_standard_error && pipe2(error_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  int input_pipe[2] = {-1, -1};
  if (surroundings.standard_input && surroundings.output != output_to::all_closed &&
      pipe2(input_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0)
    become_program(binary, argv, directory, surroundings, input_pipe[0], output_pipe[1],
                   error_pipe[1]);
  close(output_pipe[1]);
  if (error_pipe[1] >= 0) close(error_pipe[1]);

  // Readable once the child has ended; without it, the streams are read to
  // their end.
  int program_ended = static_cast<int>(syscall(SYS_pidfd_open, child, 0));

  std::thread feeder;
  if (input_pipe[0] >= 0) {
    close(input_pipe[0]);
    feeder = std::thread(feed, input_pipe[1], *surroundings.standard_input);
  }

  program_result result;
  read_until_closed(
      {{output_pipe[0], &result.standard_output}, {error_pipe[0], &result.standard_error}},
      program_ended);
  if (program_ended >= 0) close(program_ended);

  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.peak_kib = usage.ru_maxrss;
  if (feeder.joinable()) feeder.join();
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

program_result run_program(const std::string& binary, const std::vector<std::string>& arguments,
                           const std::filesystem::path& directory, output_to output) {
  return run_program(binary, arguments, directory, run_surroundings{output, {}, {}, false});
}

std::vector<std::string> as_nobody(const std::vector<std::string>& command) {
  std::vector<std::string> line{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                "--clear-groups", "--"};
  line.insert(line.end(), command.begin(), command.end());
  return line;
}

bool nobody_can_run(const std::vector<std::string>& binaries) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) return false;
  std::vector<std::string> check{"/bin/sh", "-c", "for b; do test -x \"$b\" || exit 1; done",
                                 "sh"};
  check.insert(check.end(), binaries.begin(), binaries.end());
  std::vector<std::string> line = as_nobody(check);
  return run_program(line.front(), {line.begin() + 1, line.end()}, "/").exit_status == 0;
}

}  // namespace testing_support
