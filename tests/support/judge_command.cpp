#include "judge_command.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "program_run.h"
#include "scratch_directory.h"

namespace testing_support {

namespace {

namespace fs = std::filesystem;

constexpr int nobody = 65534;

std::string shell_word(const std::string& text) {
  std::string word = "'";
  for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// The shell's wait for the moment of the interrupt.
std::string wait_for(const judge_interrupt& interrupt) {
  std::string wait;
  if (interrupt.after_seconds > 0) wait += "sleep " + std::to_string(interrupt.after_seconds) + "; ";
  if (interrupt.once_written)
    wait += "while [ ! -s " + shell_word(interrupt.once_written->string()) +
            " ]; do sleep 0.01; done; ";
  if (interrupt.once_scratch_in_use)
    wait += "until [ -n \"$(ls -A \"$TMPDIR\"/*/ 2>/dev/null)\" ]; do sleep 0.01; done; ";
  return wait;
}

// The shell script that sets up the surroundings and runs judge; the words
// of the command line follow it as its arguments.
std::string script_for(const judge_command& command, const fs::path& temporary,
                       const fs::path& left_listing) {
  std::string script = "TMPDIR=" + shell_word(temporary.string()) + "; export TMPDIR; ";
  for (const auto& [name, value] : command.environment)
    script += name + "=" + shell_word(value) + "; export " + name + "; ";
  if (command.open_file_limit)
    script += "ulimit -n " + std::to_string(*command.open_file_limit) + " || exit 125; ";
  if (command.standard_input_file)
    script += "exec < " + shell_word(command.standard_input_file->string()) + "; ";
  if (command.standard_output_file)
    script += "exec > " + shell_word(*command.standard_output_file) + "; ";

  std::string user;
  if (command.user == judge_user::nobody)
    for (const std::string& word : as_nobody({})) user += shell_word(word) + " ";
  std::string run;
  if (command.interrupt) {
    run = user + "\"$@\" & judge=$!; " + wait_for(*command.interrupt) + "kill -" +
          std::to_string(command.interrupt->signal) + " $judge; wait $judge";
  } else {
    run = "timeout " + std::to_string(command.seconds) + " " + user + "\"$@\"";
  }
  if (!command.temporary_mebibytes) return script + (command.interrupt ? run : "exec " + run);
  // The listing of $TMPDIR is taken before the file system goes with its
  // namespace.
  return script + "mount -t tmpfs -o size=" + std::to_string(*command.temporary_mebibytes) +
         "m none \"$TMPDIR\" || exit 125; " + run + "; status=$?; ls -A \"$TMPDIR\" > " +
         shell_word(left_listing.string()) + "; exit $status";
}

std::string read_whole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

judge_outcome run_judge(const std::filesystem::path& directory, const judge_command& command) {
  place_files(directory, command.files);
  const fs::path temporary = directory / command.temporary;
  if (!command.temporary_missing) fs::create_directories(temporary);
  if (command.user == judge_user::nobody) {
    // nobody must reach the directory and own its temporary directory.
    fs::permissions(directory, fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    if (!command.temporary_missing && chown(temporary.c_str(), nobody, nobody) != 0)
      return {.surroundings_missing = "cannot give " + temporary.string() + " to nobody"};
  }
  scratch_directory keeper;  // what the script tells of the run, outside its directory
  const fs::path left_listing = keeper.path() / "left";

  std::string program = command.binary.empty() ? std::string(JUDGE_BINARY) : command.binary;
  std::vector<std::string> shell{"-c", script_for(command, temporary, left_listing), "sh",
                                 program};
  shell.insert(shell.end(), command.arguments.begin(), command.arguments.end());
  std::string starter = "/bin/sh";
  if (command.temporary_mebibytes) {
    shell.insert(shell.begin(), {"--mount", "--propagation", "private", "/bin/sh"});
    starter = "/usr/bin/unshare";
  }
  run_surroundings surroundings;
  surroundings.standard_input = command.standard_input;
  surroundings.capture_standard_error = true;
  program_result run = run_program(starter, shell, directory, surroundings);

  judge_outcome outcome;
  outcome.exit_status = run.exit_status;
  outcome.signal = run.signal;
  outcome.peak_kib = run.peak_kib;
  outcome.standard_output = std::move(run.standard_output);
  outcome.standard_error = std::move(run.standard_error);
  if (command.standard_output_file)
    outcome.standard_output = read_whole(directory / *command.standard_output_file);
  if (command.temporary_mebibytes && !fs::exists(left_listing)) {
    outcome.surroundings_missing = outcome.standard_error;
    return outcome;
  }
  std::istringstream lines(outcome.standard_output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    int number;
    std::string verdict;
    bool is_row = fields >> number >> verdict &&
                  verdict.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
    if (is_row) outcome.rows.emplace_back(number, verdict);
  }
  if (command.temporary_mebibytes)
    outcome.scratch_left = !read_whole(left_listing).empty();
  else
    outcome.scratch_left = !command.temporary_missing && !fs::is_empty(temporary);
  return outcome;
}

bool judge_can_run_as_nobody() {
  static const bool can = nobody_can_run({JUDGE_BINARY, CHECKER_BINARY});
  return can;
}

std::vector<std::pair<std::string, std::string>> files_in(const std::filesystem::path& directory) {
  std::vector<std::pair<std::string, std::string>> files;
  std::error_code failure;
  for (const auto& entry : std::filesystem::directory_iterator(directory, failure)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files.emplace_back(entry.path().filename().string(),
                       std::string(std::istreambuf_iterator<char>(in), {}));
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string python_interpreter() {
  std::error_code failure;
  return std::filesystem::exists("/usr/bin/python3", failure) ? "/usr/bin/python3" : "python3";
}

}  // namespace testing_support
