#include "checker_run.h"

#include <unistd.h>

#include <fstream>
#include <system_error>

#include "process.h"

namespace judge {
namespace {

// The checker is trusted, but a run of it must still end.
constexpr double checker_seconds = 10;

std::string_view error_meaning(int error) {
  switch (error) {
    case 2: return "file not found";
    case 3: return "path not found";
    case 4: return "too many open files";
    case 5: return "access denied";
    case 101: return "disk write error";
    case 103: return "file not open";
    case 106: return "invalid number";
    case 201: return "range check error";
    case 202: return "stack overflow";
    case 215: return "arithmetic overflow";
    default: return "error";
  }
}

// "Runtime error 106 at 1A2B:0031. (invalid number)"
std::string describe_error_stop(const std::string& output) {
  std::string line = last_line(output);
  std::optional<int> error = error_stop_number(output);
  return line + " (" + std::string(error_meaning(error.value_or(0))) + ")";
}

// The conflict lines "3 7" CR LF "5 7" CR LF as "3 7, 5 7".
std::string join_lines(std::string_view output) {
  std::string joined;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = output.size();
    if (end > start) {
      if (!joined.empty()) joined += ", ";
      joined.append(output.substr(start, end - start));
    }
    start = end + 1;
  }
  return joined;
}

bool place(const std::filesystem::path& from, const std::filesystem::path& to,
           std::string& error) {
  std::error_code failure;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, failure);
  if (failure) error = "cannot copy " + from.string() + ": " + failure.message();
  return !failure;
}

process_result start_checker(const std::filesystem::path& checker, int test_number,
                             const std::filesystem::path& directory) {
  process_limits limits;
  limits.wall_seconds = checker_seconds;
  limits.cpu_seconds = checker_seconds;
  return run_process({checker.string(), std::to_string(test_number)}, directory, limits);
}

std::string describe_abnormal(const process_result& run) {
  switch (run.ending) {
    case process_ending::failed_to_start: return "cannot start the checker: " + run.start_error;
    case process_ending::signalled:
      return "the checker was killed by signal " + std::to_string(run.signal);
    case process_ending::wall_limit:
    case process_ending::cpu_limit: return "the checker did not finish in time";
    case process_ending::exited: break;
  }
  return "the checker ended with status " + std::to_string(run.exit_status) +
         ", which is no verdict";
}

}  // namespace

std::string last_line(std::string_view output) {
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) {
    output.remove_suffix(1);
  }
  std::size_t start = output.find_last_of("\r\n");
  return std::string(start == std::string_view::npos ? output : output.substr(start + 1));
}

std::optional<int> error_stop_number(std::string_view output) {
  std::string line = last_line(output);
  // "Runtime error NNN at XXXX:XXXX."
  constexpr std::string_view lead = "Runtime error ";
  if (line.size() != lead.size() + 3 + 4 + 9 + 1 || line.compare(0, lead.size(), lead) != 0) {
    return std::nullopt;
  }
  std::string_view rest = std::string_view(line).substr(lead.size());
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  auto is_hex = [&](char c) { return is_digit(c) || (c >= 'A' && c <= 'F'); };
  for (std::size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    bool fits = i < 3    ? is_digit(c)
                : i < 7  ? c == " at "[i - 3]
                : i == 11 ? c == ':'
                : i == 16 ? c == '.'
                          : is_hex(c);
    if (!fits) return std::nullopt;
  }
  return (rest[0] - '0') * 100 + (rest[1] - '0') * 10 + (rest[2] - '0');
}

checker_outcome run_checker(const std::filesystem::path& checker, int test_number,
                            const checker_files& files, const std::filesystem::path& directory) {
  checker_outcome outcome;
  const std::filesystem::path answer = directory / "KORLANE.OUT";
  std::string error;
  if (!place(files.problem_input, directory / "KORLANE.IN", error) ||
      !place(files.reference, directory / ("KORLANE" + std::to_string(test_number) + ".OUT"),
             error) ||
      (files.answer && !place(*files.answer, answer, error))) {
    outcome.message = error;
    return outcome;
  }

  process_result first = start_checker(checker, test_number, directory);
  outcome.checker_output = first.standard_output;
  outcome.exit_status = first.exit_status;
  bool exited = first.ending == process_ending::exited;
  bool error_stop = exited && error_stop_number(first.standard_output).has_value();
  if (exited && !error_stop && first.exit_status == 5) {
    outcome.result = verdict::accepted;
    outcome.message = "accepted";
    return outcome;
  }
  if (exited && !error_stop && first.exit_status == 2) {
    outcome.result = verdict::wrong_answer;
    std::string conflicts = join_lines(first.standard_output);
    outcome.message = conflicts.empty() ? "rejected" : "rejected; conflicts: " + conflicts;
    return outcome;
  }
  if (!error_stop) {
    outcome.message = describe_abnormal(first);
    return outcome;
  }

  // An error stop: does the checker get through the judges' files alone?
  std::ofstream(answer, std::ios::binary | std::ios::trunc).close();
  process_result second = start_checker(checker, test_number, directory);
  bool judges_fault = second.ending != process_ending::exited ||
                      error_stop_number(second.standard_output).has_value();
  std::string what = describe_error_stop(first.standard_output);
  if (judges_fault) {
    outcome.result = verdict::judge_error;
    outcome.message = "the checker stops on the judges' files: " +
                      (second.ending == process_ending::exited
                           ? describe_error_stop(second.standard_output)
                           : describe_abnormal(second));
  } else {
    outcome.result = verdict::presentation_error;
    outcome.message = files.answer ? "the checker cannot read the answer: " + what
                                   : "no answer file written; " + what;
  }
  return outcome;
}

}  // namespace judge
