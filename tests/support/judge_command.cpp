#include "judge_command.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "program_run.h"

namespace testing_support {

judge_outcome run_judge(const std::filesystem::path& directory, const judge_command& command) {
  const std::filesystem::path temporary = directory / command.temporary;
  if (!command.temporary_missing) std::filesystem::create_directories(temporary);
  std::vector<std::string> shell{"-c", "TMPDIR=$1; export TMPDIR; shift; exec timeout \"$@\"", "sh",
                                 temporary.string(), std::to_string(command.seconds),
                                 JUDGE_BINARY};
  shell.insert(shell.end(), command.arguments.begin(), command.arguments.end());
  run_surroundings surroundings;
  surroundings.standard_input = command.standard_input;
  surroundings.capture_standard_error = true;
  program_result run = run_program("/bin/sh", shell, directory, surroundings);

  judge_outcome outcome;
  outcome.exit_status = run.exit_status;
  outcome.standard_output = std::move(run.standard_output);
  outcome.standard_error = std::move(run.standard_error);
  std::istringstream lines(outcome.standard_output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    int number;
    std::string verdict;
    bool is_row = fields >> number >> verdict &&
                  verdict.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
    if (is_row) outcome.rows.emplace_back(number, verdict);
  }
  outcome.scratch_left = !command.temporary_missing && !std::filesystem::is_empty(temporary);
  return outcome;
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
