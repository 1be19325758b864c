#include "adapters.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "checker_run.h"
#include "program_paths.h"
#include "test_set.h"

namespace judge {
namespace {

namespace fs = std::filesystem;

// The test number the adapters give the checker: the reference answer is
// laid out as "KORLANE1.OUT".
constexpr int adapter_test_number = 1;

// Where a scratch directory may be made, in order of preference.
std::vector<fs::path> scratch_bases() {
  std::vector<fs::path> bases;
  if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir != nullptr && *tmpdir != '\0')
    bases.emplace_back(tmpdir);
  bases.emplace_back("/tmp");
  bases.emplace_back(".");
  return bases;
}

// A fresh directory, removed with everything in it when the object goes.
class scratch_area {
 public:
  scratch_area() {
    std::string reasons;
    for (const fs::path& base : scratch_bases()) {
      std::string pattern = (base / "korlane-judge-XXXXXX").string();
      if (mkdtemp(pattern.data()) != nullptr) {
        std::error_code failure;
        path_ = fs::absolute(pattern, failure);
        return;
      }
      reasons += (reasons.empty() ? "" : "; ") + base.string() + ": " + std::strerror(errno);
    }
    error_ = "cannot create a scratch directory (" + reasons + ")";
  }
  ~scratch_area() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  scratch_area(const scratch_area&) = delete;
  scratch_area& operator=(const scratch_area&) = delete;

  const fs::path& path() const { return path_; }
  const std::string& error() const { return error_; }  // empty when it was created

 private:
  fs::path path_;
  std::string error_;
};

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
adapter_file place_answer(const adapter_request& request, const scratch_area& area) {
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

// Copies one of the judges' files into area as name. The judging system
// hands them over as it likes, often as symbolic links into its own data;
// they are read as test files (test_set.h), and the checker gets a plain
// copy.
adapter_file place_judges_file(const fs::path& from, const scratch_area& area, const char* name) {
  fs::path placed = area.path() / name;
  test_file read = read_test_file(from);
  if (!read.error.empty()) return {std::nullopt, read.error};
  descriptor out(open(placed.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (out.get() < 0 || !write_all(out.get(), read.bytes) || !out.close_now())
    return {std::nullopt, "cannot write " + placed.string() + ": " + std::strerror(errno)};
  return {placed, ""};
}

}  // namespace

checker_outcome judge_for_adapter(const adapter_request& request) {
  checker_outcome outcome;
  scratch_area area;
  if (!area.error().empty()) {
    outcome.message = area.error();
    return outcome;
  }
  adapter_file problem_input = place_judges_file(request.problem_input, area, "input");
  adapter_file reference = problem_input.error.empty()
                              ? place_judges_file(request.reference, area, "reference")
                              : adapter_file{};
  adapter_file answer = problem_input.error.empty() && reference.error.empty()
                           ? place_answer(request, area)
                           : adapter_file{};
  std::string error = problem_input.error + reference.error + answer.error;
  fs::path directory = area.path() / "check";
  std::error_code failure;
  if (error.empty()) fs::create_directory(directory, failure);
  if (failure) error = "cannot create " + directory.string() + ": " + failure.message();
  if (!error.empty()) {
    outcome.message = error;
    return outcome;
  }
  return run_checker(default_checker_path(), adapter_test_number,
                     {*problem_input.path, answer.path, *reference.path}, directory);
}

}  // namespace judge
