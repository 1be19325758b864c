/*
 * Runs the checker on one test and turns its ending, output and reason line into a verdict. The
 * overload that takes files reads the judges' files, lends the caller's directory to a workspace
 * and calls the other, which places the files and starts the checker. A run with a reason goes to
 * decide_verdict; one without goes to judge_without_reason, which may start the checker a second
 * time. An outcome begins as a judge error, so the early returns that set just a message report
 * JE.
 */
#include "checker_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <system_error>

#include "error_number.h"
#include "error_stop_line.h"
#include "process.h"
#include "test_set.h"
#include "verdict_status.h"

namespace judge {
namespace {

// The checker is trusted, but a run of it must still end.
constexpr std::chrono::seconds checker_time{10};

// The checker writes a few lines; its output is captured in memory
// (capture_files.h), which this bounds.
constexpr std::uint64_t checker_output_limit = 16 * 1024 * 1024;

// "Runtime error 106 at 1A2B:0031. (invalid number)"
std::string describe_stop_line(const std::string& output) {
  // Meant for output that ends in an error stop line; without one the meaning of error 0 would be
  // shown.
  std::string line = last_line(output);
  std::optional<int> error = error_stop_number(output);
  return line + " (" +
         std::string(dos::error_meaning(static_cast<std::uint16_t>(error.value_or(0)))) + ")";
}

process_result start_checker(const std::filesystem::path& checker, int test_number,
                             const checker_workspace& workspace) {
  // Both clocks are needed: the wall limit ends a checker that waits without using the processor,
  // the CPU limit one that spins.
  process_limits limits;
  limits.wall = checker_time;
  limits.cpu = checker_time;
  limits.file_bytes = checker_output_limit;
  process_streams streams;
  streams.captures = workspace.captures();
  return run_process({checker.string(), std::to_string(test_number)}, workspace.path(), limits,
                     streams);
}

std::string describe_abnormal(const process_result& run) {
  switch (run.ending) {
    case process_ending::failed_to_start: return "cannot start the checker: " + run.start_error;
    case process_ending::signalled:
      return "the checker was killed by signal " + std::to_string(run.signal);
    case process_ending::wall_limit:
    case process_ending::cpu_limit: return "the checker did not finish in time";
    // A normal exit leaves the switch for the status message below, which serves statuses that are
    // neither accepted nor rejected.
    case process_ending::exited: break;
  }
  return "the checker ended with status " + std::to_string(run.exit_status) +
         ", which is no verdict";
}

// The verdict of a checker that gives no reason, from its exit status and
// error stop line alone; an error stop is tried once more with an empty
// answer to tell whose file it stopped on.
checker_outcome judge_without_reason(const std::filesystem::path& checker, int test_number,
                                     const process_result& first, bool answer_placed,
                                     checker_workspace& workspace) {
  checker_outcome outcome;
  outcome.checker_output = first.standard_output;
  outcome.exit_status = first.exit_status;
  // The error stop line outranks the exit status: a run that printed one is not read as accepted
  // or rejected, whatever its status.
  bool error_stop = error_stop_number(first.standard_output).has_value();
  if (!error_stop && first.exit_status == checker::accepted) {
    outcome.result = verdict::accepted;
    outcome.message = "accepted";
    return outcome;
  }
  if (!error_stop && first.exit_status == checker::rejected) {
    outcome.result = verdict::wrong_answer;
    std::string conflicts = join_lines(first.standard_output);
    outcome.message = conflicts.empty() ? "rejected" : "rejected; conflicts: " + conflicts;
    return outcome;
  }
  // Neither a verdict nor an error stop: the result keeps its initial judge error and just the
  // message is filled in.
  if (!error_stop) {
    outcome.message = describe_abnormal(first);
    return outcome;
  }

  // From here on the workspace's answer is gone. The first run's output and status were copied
  // into the outcome above, so the second run does not change them.
  std::string emptied = workspace.empty_answer();
  if (!emptied.empty()) {
    outcome.message = emptied;
    return outcome;
  }
  process_result second = start_checker(checker, test_number, workspace);
  // The judges' files are the same in both runs. If the checker stops even on an empty answer,
  // they are at fault; if it now exits without a stop line, with any status, the answer caused the
  // first stop. So error 106 followed by a plain rejection gives PE.
  bool judges_fault = second.ending != process_ending::exited ||
                      error_stop_number(second.standard_output).has_value();
  // On a judges' fault the message describes the second run instead, since that one stopped
  // without the contestant's answer.
  std::string what = describe_stop_line(first.standard_output);
  if (judges_fault) {
    outcome.result = verdict::judge_error;
    outcome.message =
        "the checker stops on the judges' files: " +
        (second.ending == process_ending::exited ? describe_stop_line(second.standard_output)
                                                 : describe_abnormal(second));
  } else {
    outcome.result = verdict::presentation_error;
    outcome.message = answer_placed ? "the checker cannot read the answer: " + what
                                    : "no answer file written; " + what;
  }
  return outcome;
}

// "%41" gives 'A'; a '%' not followed by two hexadecimal digits stays.
std::string decoded(std::string_view value) {
  // Lower-case digits are not taken: "%4a" stays as it is.
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Both digits must lie inside the value, so a trailing "%4" is copied unchanged.
    if (value[i] == '%' && i + 2 < value.size() && digit(value[i + 1]) >= 0 &&
        digit(value[i + 2]) >= 0) {
      text += static_cast<char>(digit(value[i + 1]) * 16 + digit(value[i + 2]));
      // With the loop's own step this passes all three characters. A decoded '%' is not looked at
      // again: "%2541" gives "%41", not "A".
      i += 2;
    } else {
      text += value[i];
    }
  }
  return text;
}

std::optional<long> number_value(std::string_view value) {
  long parsed = 0;
  auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), parsed);
  // The whole value must be a number: "12x", an empty value, a leading '+' or space and a number
  // too large for long all give none.
  if (failure != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return parsed;
}

}  // namespace

std::string last_line(std::string_view output) {
  // All trailing line ends go, so blank lines at the end do not hide the last line with text: "a"
  // LF "b" CR LF CR LF gives "b". Output of nothing but line ends gives an empty string.
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) {
    output.remove_suffix(1);
  }
  std::size_t start = output.find_last_of("\r\n");
  return std::string(start == std::string_view::npos ? output : output.substr(start + 1));
}

std::optional<int> error_stop_number(std::string_view output) {
  std::optional<dos::error_stop_line::fields> line = dos::error_stop_line::parse(last_line(output));
  if (!line) return std::nullopt;
  return line->error;
}

std::string join_lines(std::string_view output) {
  std::string joined;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = output.size();
    // The LF of a CR LF pair starts an empty piece, as does a blank line; skipping these keeps
    // stray commas out.
    if (end > start) {
      if (!joined.empty()) joined += ", ";
      joined.append(output.substr(start, end - start));
    }
    start = end + 1;
  }
  return joined;
}

std::optional<checker_reason> parse_checker_reason(std::string_view standard_error) {
  constexpr std::string_view lead = "checker-reason ";
  std::string_view line;
  bool found = false;
  while (!standard_error.empty()) {
    // A last line without LF ends at the end of the text, and the bounded remove_prefix below then
    // empties the view and ends the loop.
    std::size_t end = std::min(standard_error.find('\n'), standard_error.size());
    if (standard_error.starts_with(lead)) {
      // A later reason line replaces an earlier one, and their fields are not merged.
      line = standard_error.substr(lead.size(), end - lead.size());
      found = true;
    }
    standard_error.remove_prefix(std::min(standard_error.size(), end + 1));
  }
  if (!found) return std::nullopt;

  checker_reason reason;
  while (!line.empty()) {
    // Fields are split at spaces, and at their first '=', before decoding, so a space inside a
    // value survives when it is written as "%20". Two spaces in a row make an empty field, which
    // has no '=' and is skipped.
    std::string_view field = line.substr(0, line.find(' '));
    line.remove_prefix(std::min(line.size(), field.size() + 1));
    std::size_t equals = field.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = field.substr(0, equals);
    std::string value = decoded(field.substr(equals + 1));
    // The number is worked out for each field but used just by the numeric keys. An unreadable one
    // becomes 0 for item, line and error, and stays absent for expected, found, count and sum.
    std::optional<long> number = number_value(value);
    if (key == "cause") {
      reason.cause = value;
    } else if (key == "step") {
      reason.step = value;
    } else if (key == "file") {
      reason.file = value;
    } else if (key == "name") {
      reason.file_name = value;
    } else if (key == "text") {
      reason.text = value;
    } else if (key == "with") {
      // This key may repeat and gathers its values in order; for the others the last value wins.
      // Unknown keys are ignored.
      reason.with.push_back(value);
    } else if (key == "space") {
      reason.space_seen = value == "yes";
    } else if (key == "item") {
      reason.item = number.value_or(0);
    } else if (key == "line") {
      reason.line = number.value_or(0);
    } else if (key == "error") {
      reason.error = static_cast<std::uint16_t>(number.value_or(0));
    } else if (key == "expected") {
      reason.expected = number;
    } else if (key == "found") {
      reason.found = number;
    } else if (key == "count") {
      reason.count = number;
    } else if (key == "sum") {
      reason.sum = number;
    }
  }
  // A line without a cause counts as no reason, which sends run_checker to judge_without_reason.
  if (reason.cause.empty()) return std::nullopt;
  return reason;
}

checker_outcome run_checker(const std::filesystem::path& checker, int test_number,
                            const checker_inputs& inputs, checker_workspace& workspace) {
  checker_outcome outcome;
  checker_workspace::placed placed = workspace.place(test_number, inputs);
  if (!placed.error.empty()) {
    // An unusable answer is the contestant's fault and gives PE; another placing error leaves the
    // judge error.
    if (placed.answer_unusable) {
      outcome.result = verdict::presentation_error;
      outcome.message = "the answer " + placed.error;
    } else {
      outcome.message = placed.error;
    }
    return outcome;
  }

  process_result run = start_checker(checker, test_number, workspace);
  // This comes before the reason is parsed, so a checker that was killed or ran out of time gets
  // no verdict from a reason line it had already written. Its exit_status stays -1.
  if (run.ending != process_ending::exited) {
    outcome.checker_output = run.standard_output;
    outcome.message = describe_abnormal(run);
    return outcome;
  }
  std::optional<checker_reason> reason = parse_checker_reason(run.standard_error);
  if (!reason) {
    return judge_without_reason(checker, test_number, run, placed.answer_placed, workspace);
  }
  // The reason is weighed together with what the run showed and how the answer was placed, all
  // gathered here for decide_verdict.
  checker_run_facts facts;
  facts.exit_status = run.exit_status;
  facts.standard_output = run.standard_output;
  facts.answer_placed = placed.answer_placed;
  facts.answer_has_lone_line_feeds = placed.lone_line_feeds;
  facts.directory = workspace.path();
  decided_verdict decided = decide_verdict(*reason, facts);
  outcome.result = decided.result;
  outcome.message = decided.message;
  outcome.checker_output = run.standard_output;
  outcome.exit_status = run.exit_status;
  return outcome;
}

checker_outcome run_checker(const std::filesystem::path& checker, int test_number,
                            const checker_files& files, const std::filesystem::path& directory) {
  checker_outcome outcome;
  test_file problem_input = read_test_file(files.problem_input);
  // The reference is read just when the problem input was readable, so the loop below reports the
  // first file that failed.
  test_file reference = problem_input.error.empty() ? read_test_file(files.reference) : test_file{};
  for (const test_file* judges : {&problem_input, &reference}) {
    if (!judges->error.empty()) {
      outcome.message = "the judges' files: " + judges->error;
      return outcome;
    }
  }
  // O_DIRECTORY makes the open fail on anything but a directory, and O_CLOEXEC keeps the
  // descriptor from passing to the checker when it is started.
  int opened = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (opened < 0) {
    outcome.message =
        "cannot open " + directory.string() + ": " + std::generic_category().message(errno);
    return outcome;
  }
  // The caller placed the answer file with the line ends it chose.
  checker_inputs inputs{problem_input.bytes, reference.bytes, {}, line_ends::as_written};
  // Without an answer file the inputs keep an empty answer, and the run still goes ahead.
  if (files.answer) inputs.answer = *files.answer;
  checker_workspace workspace;
  workspace.use(opened, directory);
  outcome = run_checker(checker, test_number, inputs, workspace);
  // The descriptor was opened here and is closed here. The workspace object lives until the
  // function returns, so it must let go of the descriptor before the close.
  workspace.forget();
  ::close(opened);
  return outcome;
}

}  // namespace judge
