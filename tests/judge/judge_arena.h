// A place for one run of the judge binary against hostile programs: a test
// set, a temporary directory for judge and a file outside both that no
// program may change; judge run as the calling user or as nobody.
// For tests compiled with JUDGE_BINARY and CHECKER_BINARY.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "scratch_directory.h"

namespace testing_support {

namespace fs = std::filesystem;

constexpr const char* correct_answer = "1\r\nSolo 50\r\n50\r\n";
constexpr int nobody = 65534;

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

// Whether judge can be run as nobody here: only root can, and nobody must
// reach the binaries.
inline bool can_run_as_nobody() {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) return false;
  std::string probe =
      "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups -- /bin/sh -c "
      "'test -x " JUDGE_BINARY " && test -x " CHECKER_BINARY "'";
  return std::system(probe.c_str()) == 0;
}

// One run of the judge binary: its exit status, the table's rows, standard
// error, its peak memory, and whether anything was left in its $TMPDIR.
struct judge_run {
  int exit_status = -1;
  int signal = 0;
  std::string output;
  std::string errors;
  std::vector<std::pair<int, std::string>> rows;
  long peak_kib = 0;
  bool scratch_left = false;
};

// A place for one judge run: a test set, a temporary directory for judge
// and a file outside both that no program may change.
class arena {
 public:
  explicit arena(bool as_nobody = false) : as_nobody_(as_nobody) {
    fs::create_directory(set());
    fs::create_directory(temporary());
    write_file(victim(), "the organiser's file\n");
    if (as_nobody) {
      // nobody must reach the test set and own its temporary directory.
      fs::permissions(root_.path(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
      chown(temporary().c_str(), nobody, nobody);
    }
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

  judge_run run(const std::vector<std::string>& options, const std::string& script) const {
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.begin(), set().string());
    arguments.insert(arguments.end(), {"--", "/bin/sh", "-c", script});
    return run_judge(arguments);
  }

  judge_run run_judge(const std::vector<std::string>& arguments) const {
    std::vector<std::string> command;
    if (as_nobody_) {
      command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    }
    command.insert(command.end(), {JUDGE_BINARY, "run"});
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run_command(command);
  }

  // Runs command (judge through a shell, say) as a judge run is run.
  judge_run run_command(std::vector<std::string> command) const {
    fs::path output = path() / "judge-output", errors = path() / "judge-errors";
    judge_run result;
    pid_t child = fork();
    if (child == 0) {
      int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int in = open("/dev/null", O_RDONLY);
      if (out < 0 || err < 0 || in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
          chdir(path().c_str()) != 0) {
        _exit(127);
      }
      setenv("TMPDIR", temporary().c_str(), 1);
      std::vector<char*> argv;
      for (std::string& word : command) argv.push_back(word.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.peak_kib = usage.ru_maxrss;
    result.output = read_file(output);
    result.errors = read_file(errors);
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      int number;
      std::string verdict;
      if (fields >> number >> verdict &&
          verdict.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos) {
        result.rows.emplace_back(number, verdict);
      }
    }
    result.scratch_left = !fs::is_empty(temporary());
    return result;
  }

 private:
  scratch_directory root_;
  bool as_nobody_;
};

// The correct answer, as a command of a program's script.
inline std::string answer_correctly() { return "printf '1\\r\\nSolo 50\\r\\n50\\r\\n' > korlane.out"; }

}  // namespace testing_support
