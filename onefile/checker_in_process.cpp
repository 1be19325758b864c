// judge_for_adapter for the one-file checkers: the checker is not a program
// of their own there, and a sandbox may hold no other file of ours, let
// alone a place to write. The checker's main routine is linked in, renamed
// korlane_checker_main, over the memory platform (memory_platform.h): its
// three files are read into memory and served to it from there, its
// standard output and standard error (the reason line) are kept as strings,
// and its stop returns here. No child process is made and nothing is written
// to disk, so the same source runs wherever standard C++ does.
//
// The checker's globals start at zero once per process: it runs once, and a
// second judging in the same process is a judge error.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include "adapters.h"
#include "checker_file_names.h"
#include "memory_platform.h"
#include "test_set.h"

int korlane_checker_main(int argc, char** argv);

namespace judge {
namespace {

namespace fs = std::filesystem;

// The test number the adapters give the checker: the reference answer is
// laid out as "KORLANE1.OUT".
constexpr int adapter_test_number = 1;

// A file as the adapter read it: its bytes; or why there are none, absent
// (no such file, or no regular file there) or an error (it could not be
// read).
struct read_file {
  std::optional<std::string> bytes;
  std::string absent;
  std::string error;
};

// Reads a regular file (through a symbolic link too), in binary, of at most
// limit bytes when there is a limit; anything else in its place is not
// opened, so a pipe is never waited on.
read_file read_regular_file(const fs::path& path, std::optional<std::uintmax_t> limit) {
  std::error_code failure;
  fs::file_status status = fs::status(path, failure);
  // Some libraries report a missing file as an error too.
  if (status.type() == fs::file_type::not_found)
    return {std::nullopt, path.string() + ": no such file", ""};
  if (failure) return {std::nullopt, "", path.string() + ": cannot be read: " + failure.message()};
  if (!fs::is_regular_file(status)) return {std::nullopt, path.string() + ": not a regular file", ""};
  std::uintmax_t size = fs::file_size(path, failure);
  if (!failure && limit && size > *limit) {
    return {std::nullopt, "", path.string() + ": larger than " + std::to_string(*limit >> 20) + " MiB"};
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();
  if (!in) return {std::nullopt, "", path.string() + ": cannot be read"};
  return {bytes.str(), "", ""};
}

// A judges' file must be there, and is a test file within its limit.
read_file read_judges_file(const fs::path& path) {
  read_file read = read_regular_file(path, largest_test_file);
  if (!read.bytes && read.error.empty()) read.error = read.absent;
  return read;
}

// The answer: a missing file, or one that is no regular file, is no answer.
// Its size is the contestant's, as in judge run.
read_file read_answer(const adapter_request& request) {
  if (request.answer) return read_regular_file(*request.answer, std::nullopt);
  return {std::string{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()},
          "", ""};
}

// Runs the checker over run; gives its exit status, or the reason it gave
// none.
struct ending {
  int status = -1;
  std::string error;
};

ending run_checker_routine(dos::platform::memory_run& run) {
  static bool ran = false;
  if (ran) return {-1, "the checker runs once in a process, and it has run"};
  ran = true;
  dos::platform::use_memory_run(run);
  std::string program = "checker";
  std::string test = std::to_string(adapter_test_number);
  char* argv[] = {program.data(), test.data(), nullptr};
  try {
    korlane_checker_main(2, argv);
    return {0, ""};  // a main routine that returns ends with 0, as the program would
  } catch (const dos::platform::process_end& end) {
    return {end.status, ""};
  } catch (const std::exception& failure) {
    return {-1, std::string("the checker failed: ") + failure.what()};
  }
}

}  // namespace

checker_outcome judge_for_adapter(const adapter_request& request) {
  checker_outcome outcome;
  read_file problem_input = read_judges_file(request.problem_input);
  read_file reference =
      problem_input.error.empty() ? read_judges_file(request.reference) : read_file{};
  if (!problem_input.error.empty() || !reference.error.empty()) {
    outcome.message = problem_input.error + reference.error;
    return outcome;
  }
  read_file answer_file = read_answer(request);
  if (!answer_file.error.empty()) {
    outcome.message = answer_file.error;
    return outcome;
  }
  std::optional<std::string>& answer = answer_file.bytes;

  dos::platform::memory_run run;
  run.files.emplace_back(checker_input_name, std::move(*problem_input.bytes));
  run.files.emplace_back(checker_reference_name(adapter_test_number), std::move(*reference.bytes));
  line_feed_watch line_feeds;
  if (answer) {
    std::string converted = line_end_converter(request.ends).convert(*answer);
    line_feeds.look(converted);
    run.files.emplace_back(checker_answer_name, std::move(converted));
  }

  ending ended = run_checker_routine(run);
  outcome.exit_status = ended.status;
  outcome.checker_output = run.standard_output;
  if (!ended.error.empty()) {
    outcome.message = ended.error;
    return outcome;
  }
  std::optional<checker_reason> reason = parse_checker_reason(run.standard_error);
  if (!reason) {
    outcome.message = "the checker ended with status " + std::to_string(ended.status) +
                      " and gave no reason";
    return outcome;
  }
  checker_run_facts facts;
  facts.exit_status = ended.status;
  facts.standard_output = run.standard_output;
  facts.answer_placed = answer.has_value();
  facts.answer_has_lone_line_feeds = line_feeds.lone;
  facts.file_bytes = [&run](const std::string& name) -> std::optional<std::string> {
    for (const auto& [file, bytes] : run.files) {
      if (file == name) return bytes;
    }
    return std::nullopt;
  };
  decided_verdict decided = decide_verdict(*reason, facts);
  outcome.result = decided.result;
  outcome.message = decided.message;
  return outcome;
}

}  // namespace judge
