#include "adapters.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <system_error>

#include "checker_run.h"
#include "program_paths.h"

namespace judge {
namespace {

// The test number the adapters give the checker: the reference answer is
// laid out as "KORLANE1.OUT".
constexpr int adapter_test_number = 1;

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class scratch_area {
 public:
  scratch_area() {
    std::error_code failure;
    std::filesystem::path base = std::filesystem::temp_directory_path(failure);
    if (failure) base = "/tmp";
    std::string pattern = (base / "korlane-judge-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      error_ = "cannot create a scratch directory in " + base.string() + ": " +
               std::strerror(errno);
      return;
    }
    path_ = pattern;
  }
  ~scratch_area() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  scratch_area(const scratch_area&) = delete;
  scratch_area& operator=(const scratch_area&) = delete;

  const std::filesystem::path& path() const { return path_; }
  const std::string& error() const { return error_; }  // empty when it was created

 private:
  std::filesystem::path path_;
  std::string error_;
};

// Runs the checker on files in a "check" directory of area.
checker_outcome judge_in(const scratch_area& area, const checker_files& files) {
  checker_outcome outcome;
  if (!area.error().empty()) {
    outcome.message = area.error();
    return outcome;
  }
  std::filesystem::path directory = area.path() / "check";
  std::error_code failure;
  std::filesystem::create_directory(directory, failure);
  if (failure) {
    outcome.message = "cannot create " + directory.string() + ": " + failure.message();
    return outcome;
  }
  return run_checker(default_checker_path(), adapter_test_number, files, directory);
}

// The answer file to judge: the path when it exists, nothing when it does
// not, which the checker rejects as PE.
std::optional<std::filesystem::path> existing(const std::filesystem::path& answer) {
  std::error_code failure;
  if (std::filesystem::exists(answer, failure)) return answer;
  return std::nullopt;
}

// The checker's conflict lines with LF line ends.
std::string conflict_lines(const std::string& checker_output) {
  std::string lines;
  for (char byte : checker_output) {
    if (byte != '\r') lines += byte;
  }
  if (!lines.empty() && lines.back() != '\n') lines += '\n';
  return lines;
}

bool copy_standard_input(const std::filesystem::path& to, std::string& error) {
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  char chunk[1 << 16];
  ssize_t got = 0;
  while ((got = read(0, chunk, sizeof chunk)) != 0) {
    if (got < 0) {
      if (errno == EINTR) continue;
      error = std::string("cannot read the team output from standard input: ") +
              std::strerror(errno);
      return false;
    }
    out.write(chunk, got);
  }
  out.close();
  if (!out) error = "cannot write " + to.string();
  return static_cast<bool>(out);
}

}  // namespace

int validator_command(const std::vector<std::string>& arguments) {
  constexpr int accepted = 42, rejected = 43, judge_failed = 1;
  if (arguments.size() < 3) {
    std::cerr << "usage: judge validator input_file judge_answer feedback_dir [args] "
                 "< team_output\n";
    return 2;
  }
  const std::filesystem::path input = arguments[0], judge_answer = arguments[1];
  const std::filesystem::path message_file = std::filesystem::path(arguments[2]) / "judgemessage.txt";

  scratch_area area;
  checker_outcome outcome;
  std::string error;
  std::filesystem::path team_output = area.path() / "team_output";
  if (area.error().empty() && !copy_standard_input(team_output, error)) {
    outcome.message = error;
  } else {
    outcome = judge_in(area, {input, team_output, judge_answer});
  }

  std::string text = std::string(verdict_name(outcome.result)) + ": " + outcome.message + "\n";
  if (outcome.result == verdict::wrong_answer) text += conflict_lines(outcome.checker_output);
  std::ofstream message(message_file, std::ios::binary | std::ios::trunc);
  message << text;
  message.close();
  if (!message) {
    std::cerr << "judge validator: cannot write " << message_file.string() << '\n';
    return judge_failed;
  }
  switch (outcome.result) {
    case verdict::accepted: return accepted;
    case verdict::wrong_answer:
    case verdict::presentation_error: return rejected;
    default: std::cerr << "judge validator: " << text; return judge_failed;
  }
}

int testlib_command(const std::vector<std::string>& arguments) {
  constexpr int ok = 0, wrong_answer = 1, presentation_error = 2, fail = 3;
  if (arguments.size() != 3) {
    std::cerr << "FAIL usage: judge testlib input output answer\n";
    return fail;
  }
  scratch_area area;
  checker_outcome outcome = judge_in(area, {arguments[0], existing(arguments[1]), arguments[2]});
  switch (outcome.result) {
    case verdict::accepted: std::cerr << "ok " << outcome.message << '\n'; return ok;
    case verdict::wrong_answer:
      std::cerr << "wrong answer " << outcome.message << '\n';
      return wrong_answer;
    case verdict::presentation_error:
      std::cerr << "wrong output format " << outcome.message << '\n';
      return presentation_error;
    default: std::cerr << "FAIL " << outcome.message << '\n'; return fail;
  }
}

int cms_command(const std::vector<std::string>& arguments) {
  if (arguments.size() != 3) {
    std::cerr << "usage: judge cms input correct_output user_output\n";
    return 1;
  }
  scratch_area area;
  checker_outcome outcome = judge_in(area, {arguments[0], existing(arguments[2]), arguments[1]});
  switch (outcome.result) {
    case verdict::accepted:
      std::cout << "1.0\n";
      std::cerr << "translate:success\n";
      return 0;
    case verdict::wrong_answer:
    case verdict::presentation_error:
      std::cout << "0.0\n";
      std::cerr << "Output isn't correct: " << outcome.message << '\n';
      return 0;
    default: std::cerr << "judge error: " << outcome.message << '\n'; return 1;
  }
}

}  // namespace judge
