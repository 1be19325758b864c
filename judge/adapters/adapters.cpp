#include "adapters.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "checker_run.h"
#include "program_paths.h"
#include "scratch.h"

namespace judge {
namespace {

namespace fs = std::filesystem;

// The test number the adapters give the checker: the reference answer is
// laid out as "KORLANE1.OUT".
constexpr int adapter_test_number = 1;


// A file descriptor closed when the object goes.
class descriptor {
 public:
  explicit descriptor(int fd) : fd_(fd) {}
  ~descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  descriptor(const descriptor&) = delete;
  descriptor& operator=(const descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now; false when the close reports a failed write.
  bool close_now() {
    int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }

 private:
  int fd_;
};

bool write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// Copies the answer from the descriptor from to the file to, with the line
// ends the organiser chose.
expected<void> copy_answer(int from, const std::string& from_name, const fs::path& to,
                           line_ends ends) {
  auto failed = [](failure_kind kind, fs::path path, std::string_view doing) {
    return failure{kind, std::move(path), std::string(doing) + ": " + std::strerror(errno)};
  };
  descriptor out(open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (out.get() < 0) return failed(failure_kind::unwritable, to, "cannot be created");
  line_end_converter converter(ends);
  char chunk[1 << 16];
  for (;;) {
    ssize_t got = read(from, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failed(failure_kind::system, from_name, "cannot be read");
    if (got == 0) break;
    if (!write_all(out.get(), converter.convert({chunk, static_cast<std::size_t>(got)})))
      return failed(failure_kind::unwritable, to, "cannot be written");
  }
  if (!out.close_now()) return failed(failure_kind::unwritable, to, "cannot be written");
  return {};
}

// Places the answer in area as "answer"; its path there, none when the
// answer file does not exist.
using placed_answer = std::optional<fs::path>;

expected<placed_answer> place_answer(const adapter_request& request, const scratch_space& area) {
  fs::path placed = area.path() / "answer";
  auto copied = [&](int from, const std::string& from_name) -> expected<placed_answer> {
    if (expected<void> copy = copy_answer(from, from_name, placed, request.ends); !copy)
      return copy.error();
    return placed_answer(placed);
  };
  if (!request.answer) return copied(0, "the answer on standard input");
  // Opened without waiting, so that a pipe in its place cannot stall us; an
  // answer that is no regular file is no answer, as in judge run.
  descriptor in(open(request.answer->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (in.get() < 0 && (errno == ENOENT || errno == ENOTDIR)) return placed_answer();
  if (in.get() < 0)
    return failure{failure_kind::unusable, *request.answer,
                   std::string("cannot be opened: ") + std::strerror(errno)};
  struct stat status {};
  if (fstat(in.get(), &status) != 0 || !S_ISREG(status.st_mode)) return placed_answer();
  return copied(in.get(), request.answer->string());
}

}  // namespace

checker_outcome judge_for_adapter(const adapter_request& request) {
  checker_outcome outcome;
  // The run's one scratch space, removed at the end and on a signal.
  scratch_space area(true);
  if (expected<void> made = area.made(); !made) {
    outcome.message = describe(made.error());
    return outcome;
  }
  // The judges' files are read where the system put them (as test files,
  // test_set.h: a symbolic link into its data is fine); the answer, which
  // may come on standard input, is kept in the area as it arrives.
  expected<placed_answer> answer = place_answer(request, area);
  if (!answer) {
    outcome.message = describe(answer.error());
    return outcome;
  }
  fs::path directory = area.path() / "check";
  std::error_code code;
  fs::create_directory(directory, code);
  if (code) {
    outcome.message = describe(file_failure(directory, "cannot be created", code));
    return outcome;
  }
  return run_checker(default_checker_path(), adapter_test_number,
                     {request.problem_input, *answer, request.reference}, directory);
}

}  // namespace judge
