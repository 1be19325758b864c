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
// ends the organiser chose. Returns the reason when it fails.
std::string copy_answer(int from, const std::string& from_name, const fs::path& to,
                        line_ends ends) {
  descriptor out(open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (out.get() < 0) return "cannot create " + to.string() + ": " + std::strerror(errno);
  line_end_converter converter(ends);
  char chunk[1 << 16];
  for (;;) {
    ssize_t got = read(from, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return "cannot read " + from_name + ": " + std::strerror(errno);
    if (got == 0) break;
    if (!write_all(out.get(), converter.convert({chunk, static_cast<std::size_t>(got)})))
      return "cannot write " + to.string() + ": " + std::strerror(errno);
  }
  if (!out.close_now()) return "cannot write " + to.string() + ": " + std::strerror(errno);
  return "";
}

// A file placed in the scratch area: its path (none for an answer that does
// not exist), or why it could not be placed.
struct adapter_file {
  std::optional<fs::path> path;
  std::string error;
};

// Places the answer in area as "answer"; no path when the answer file does
// not exist.
adapter_file place_answer(const adapter_request& request, const scratch_space& area) {
  fs::path placed = area.path() / "answer";
  if (!request.answer) return {placed, copy_answer(0, "the answer on standard input", placed, request.ends)};
  // Opened without waiting, so that a pipe in its place cannot stall us; an
  // answer that is no regular file is no answer, as in judge run.
  descriptor in(open(request.answer->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (in.get() < 0 && (errno == ENOENT || errno == ENOTDIR)) return {};
  if (in.get() < 0)
    return {std::nullopt, "cannot open " + request.answer->string() + ": " + std::strerror(errno)};
  struct stat status {};
  if (fstat(in.get(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
  return {placed, copy_answer(in.get(), request.answer->string(), placed, request.ends)};
}

}  // namespace

checker_outcome judge_for_adapter(const adapter_request& request) {
  checker_outcome outcome;
  // The run's one scratch space, removed at the end and on a signal.
  scratch_space area(true);
  if (!area.error().empty()) {
    outcome.message = area.error();
    return outcome;
  }
  // The judges' files are read where the system put them (as test files,
  // test_set.h: a symbolic link into its data is fine); the answer, which
  // may come on standard input, is kept in the area as it arrives.
  adapter_file answer = place_answer(request, area);
  fs::path directory = area.path() / "check";
  std::error_code failure;
  if (answer.error.empty()) fs::create_directory(directory, failure);
  if (failure) answer.error = "cannot create " + directory.string() + ": " + failure.message();
  if (!answer.error.empty()) {
    outcome.message = answer.error;
    return outcome;
  }
  return run_checker(default_checker_path(), adapter_test_number,
                     {request.problem_input, answer.path, request.reference}, directory);
}

}  // namespace judge
