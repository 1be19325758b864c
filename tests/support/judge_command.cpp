#include "judge_command.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "program_run.h"

namespace testing_support {

judge_result run_judge(const std::string& judge_binary, const std::filesystem::path& directory,
                       const std::vector<std::string>& arguments) {
  run_surroundings surroundings;
  surroundings.capture_standard_error = true;
  program_result run = run_program(judge_binary, arguments, directory, surroundings);
  return {run.exit_status, run.standard_output, run.standard_error};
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
