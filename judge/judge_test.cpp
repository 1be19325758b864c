#include "judge_test.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "checker_run.h"

namespace judge {
namespace {

constexpr std::uint64_t mebibyte = 1024 * 1024;

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", seconds);
  return text;
}

std::string first_line(const std::string& text) {
  std::string line = text.substr(0, text.find_first_of("\r\n"));
  return line.size() > 200 ? line.substr(0, 200) + "..." : line;
}

// The answer the program wrote: "korlane.out" in any letter case, the exact
// lower-case name first, else the first such entry in byte order.
std::optional<std::filesystem::path> find_answer(const std::filesystem::path& directory) {
  std::error_code failure;
  if (std::filesystem::is_regular_file(directory / "korlane.out", failure)) {
    return directory / "korlane.out";
  }
  std::optional<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(directory, failure)) {
    std::string name = entry.path().filename().string();
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower != "korlane.out" || !entry.is_regular_file(failure)) continue;
    if (!found || name < found->filename().string()) found = entry.path();
  }
  return found;
}

// Judges how the program ended; nothing when it finished cleanly.
std::optional<test_report> program_failure(const process_result& run,
                                           const test_settings& settings) {
  test_report report;
  switch (run.ending) {
    case process_ending::failed_to_start:
      report.result = verdict::runtime_error;
      report.message = "cannot start " + settings.program[0] + ": " + run.start_error;
      return report;
    case process_ending::wall_limit:
      report.result = verdict::time_limit;
      report.message = "wall-clock limit of " + seconds_text(settings.limits.wall_seconds) + " exceeded";
      return report;
    case process_ending::cpu_limit:
      report.result = verdict::time_limit;
      report.message = "CPU-time limit of " + seconds_text(settings.limits.cpu_seconds) + " exceeded";
      return report;
    case process_ending::signalled:
      if (run.signal == SIGXFSZ) {
        report.result = verdict::runtime_error;
        report.message = "wrote a file beyond the output limit of " +
                         std::to_string(settings.limits.file_bytes / mebibyte) + " MB";
        return report;
      }
      report.message = "killed by signal " + std::to_string(run.signal) + " (" +
                       std::string(sigabbrev_np(run.signal) ? sigabbrev_np(run.signal) : "?") +
                       ")";
      break;
    case process_ending::exited:
      if (run.exit_status == 0) return std::nullopt;
      report.message = "exit status " + std::to_string(run.exit_status);
      break;
  }
  bool memory_exhausted =
      settings.limits.memory_bytes > 0 && run.peak_memory_bytes >= settings.limits.memory_bytes / 2;
  report.result = memory_exhausted ? verdict::memory_limit : verdict::runtime_error;
  if (memory_exhausted) {
    report.message = "out of memory under the limit of " +
                     std::to_string(settings.limits.memory_bytes / mebibyte) + " MB; " + report.message;
  }
  std::string error_line = first_line(run.standard_error);
  if (!error_line.empty()) report.message += "; stderr: " + error_line;
  return report;
}

}  // namespace

test_report judge_test(const test_case& test, const test_settings& settings,
                       const std::filesystem::path& scratch) {
  test_report report;
  report.number = test.number;
  std::string number = std::to_string(test.number);
  if (test.problem_input.empty() || test.reference.empty()) {
    report.result = verdict::judge_error;
    report.message = test.problem_input.empty() ? "no problem input " + number + ".in"
                                                : "no reference answer " + number + ".ans";
    return report;
  }
  std::filesystem::path run_directory = scratch / number / "run";
  std::filesystem::path check_directory = scratch / number / "check";
  std::error_code failure;
  std::filesystem::create_directories(run_directory, failure);
  std::filesystem::create_directories(check_directory, failure);
  if (failure) {
    report.message = "cannot make a scratch directory: " + failure.message();
    return report;
  }

  checker_files files{test.problem_input, std::nullopt, test.reference};
  if (settings.answers) {
    std::filesystem::path answer = *settings.answers / (number + ".out");
    if (std::filesystem::is_regular_file(answer, failure)) files.answer = answer;
  } else {
    std::filesystem::path input = run_directory / "korlane.in";
    std::filesystem::copy_file(test.problem_input, input, failure);
    if (!failure) std::filesystem::create_hard_link(input, run_directory / "KORLANE.IN", failure);
    if (failure) {
      report.message = "cannot place the problem input: " + failure.message();
      return report;
    }
    process_result run = run_process(settings.program, run_directory, settings.limits);
    report.program_ran = run.ending != process_ending::failed_to_start;
    report.cpu_seconds = run.cpu_seconds;
    report.wall_seconds = run.wall_seconds;
    report.memory_bytes = run.peak_memory_bytes;
    if (std::optional<test_report> failed = program_failure(run, settings)) {
      report.result = failed->result;
      report.message = failed->message;
      return report;
    }
    files.answer = find_answer(run_directory);
  }

  checker_outcome judged = run_checker(settings.checker, test.number, files, check_directory);
  report.result = judged.result;
  report.message = judged.message;
  report.checker_output = judged.checker_output;
  return report;
}

}  // namespace judge
