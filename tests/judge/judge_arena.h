// A place for one run of the judge binary against hostile programs: a test
// set, a temporary directory for judge and a file outside both that no
// program may change; judge run as the calling user or as nobody, through
// the one driver.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "judge_command.h"
#include "scratch_directory.h"

namespace testing_support {

namespace fs = std::filesystem;

constexpr const char* correct_answer = "1\r\nSolo 50\r\n50\r\n";

// Test k of a generated set has the budget k, so that a program can tell
// which test it runs.
inline std::string problem_input(int k) { return std::to_string(k) + "\r\n1\r\nSolo 50\r\n0 0\r\n"; }

inline void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A shell word for text.
inline std::string shell_word(const std::string& text) {
  std::string word = "'";
  for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// A place for one judge run: a test set, a temporary directory for judge
// and a file outside both that no program may change.
class arena {
 public:
  explicit arena(bool as_nobody = false) : as_nobody_(as_nobody) {
    fs::create_directory(set());
    write_file(victim(), "the organiser's file\n");
  }

  fs::path set() const { return root_.path() / "set"; }
  fs::path temporary() const { return root_.path() / "tmp"; }
  fs::path victim() const { return root_.path() / "victim"; }
  fs::path path() const { return root_.path(); }

  void add_tests(int count) const {
    for (int k = 1; k <= count; ++k) {
      write_file(set() / (std::to_string(k) + ".in"), problem_input(k));
      write_file(set() / (std::to_string(k) + ".ans"), correct_answer);
    }
  }

  // judge run of the set with options, the program a shell script, in the
  // surroundings set in surroundings (its arguments are replaced).
  judge_outcome run(const std::vector<std::string>& options, const std::string& script,
                    judge_command surroundings = {}) const {
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.begin(), set().string());
    arguments.insert(arguments.end(), {"--", "/bin/sh", "-c", script});
    return run_judge(arguments, std::move(surroundings));
  }

  // judge run with arguments, in the surroundings set in surroundings (its
  // arguments are replaced), as the place's user.
  judge_outcome run_judge(const std::vector<std::string>& arguments,
                          judge_command surroundings = {}) const {
    surroundings.arguments = arguments;
    surroundings.arguments.insert(surroundings.arguments.begin(), "run");
    surroundings.temporary = temporary().filename().string();
    if (as_nobody_) surroundings.user = judge_user::nobody;
    return testing_support::run_judge(path(), surroundings);
  }

 private:
  scratch_directory root_;
  bool as_nobody_;
};

// The correct answer, as a command of a program's script.
inline std::string answer_correctly() { return "printf '1\\r\\nSolo 50\\r\\n50\\r\\n' > korlane.out"; }

}  // namespace testing_support
