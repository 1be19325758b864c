// Runs the judge binary as an organiser does, in a given directory, and
// keeps what it said on both streams.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

struct judge_result {
  int exit_status = -1;
  std::string output;  // standard output
  std::string errors;  // standard error
};

judge_result run_judge(const std::string& judge_binary, const std::filesystem::path& directory,
                       const std::vector<std::string>& arguments);

// The bytes of every regular file directly in directory, by name.
std::vector<std::pair<std::string, std::string>> files_in(const std::filesystem::path& directory);

// The Python that runs the test programs: the system's, which starts
// quickly, when there is one.
std::string python_interpreter();

}  // namespace testing_support
