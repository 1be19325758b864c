/*
 * Runs the checker on one answer and turns the result into an outcome. The overload taking paths
 * reads the judges' files, opens the directory and passes both on to the overload taking a
 * workspace, which places the files, starts the checker and looks for a reason on its standard
 * error. With a reason, decide_verdict settles the verdict; without one, judge_without_reason
 * does, and may start the checker again in the same workspace. An outcome begins as a judge error,
 * so a path that sets only the message reports one.
 */
#include "checker_run.h"
#include "checker_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

#include "error_number.h"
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
  std::string line = last_line(output);
  std::optional<int> error = error_stop_number(output);
  // Both callers have already found a stop line in this output, so the 0 is not used on their
  // paths.
  return line + " (" +
         std::string(dos::error_meaning(static_cast<std::uint16_t>(error.value_or(0)))) + ")";
}

process_result start_checker(const std::filesystem::path& checker, int test_number,
                             const checker_workspace& workspace) {
  process_limits limits;
  // The wall limit is needed beside the CPU limit because a checker that blocks uses no CPU time
  // and would not reach the latter.
  limits.wall = checker_time;
  limits.cpu = checker_time;
  limits.file_bytes = checker_output_limit;
  process_streams streams;
  streams.captures = workspace.captures();
  // The number is the checker's only argument and selects the reference file: 3 makes it read
  // KORLANE3.OUT.
  return run_process({checker.string(), std::to_string(test_number)}, workspace.path(), limits,
                     streams);
}

std::string describe_abnormal(const process_result& run) {
  switch (run.ending) {
    case process_ending::failed_to_start: return "cannot start the checker: " + run.start_failure->message;
    case process_ending::signalled:
      return "the checker was killed by signal " + std::to_string(run.signal);
    case process_ending::wall_limit:
    case process_ending::cpu_limit: return "the checker did not finish in time";
    // An exited run gets here from judge_without_reason only when its status is neither accepted
    // nor rejected and it shows no stop line.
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
  // Looked for before the status is used, so that a run ending in a stop line is not taken for a
  // plain acceptance or rejection.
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
  if (!error_stop) {
    outcome.message = describe_abnormal(first);
    return outcome;
  }

  // Replaces the answer before the second run, so anything needed from the first must come from
  // the captured result, not from the directory.
  if (expected<void> emptied = workspace.empty_answer(); !emptied) {
    outcome.message = describe(emptied.error());
    return outcome;
  }
  process_result second = start_checker(checker, test_number, workspace);
  // The second run's exit status is not compared with anything: ending by itself without a stop
  // line is enough to put the fault on the answer.
  bool judges_fault = second.ending != process_ending::exited ||
                      error_stop_number(second.standard_output).has_value();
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

}  // namespace

checker_outcome run_checker(const std::filesystem::path& checker, int test_number,
                            const checker_inputs& inputs, checker_workspace& workspace) {
  checker_outcome outcome;
  expected<checker_workspace::placed> laid_out = workspace.place(test_number, inputs);
  if (!laid_out) {
    // The contestant's answer file missing or not a regular file is the
    // answer's fault; any other is the workspace's, a judge error.
    const failure& failed = laid_out.error();
    if (failed.kind == failure_kind::missing || failed.kind == failure_kind::unusable) {
      outcome.result = verdict::presentation_error;
      outcome.message = "the answer " + describe(failed);
    } else {
      outcome.message = describe(failed);
    }
    return outcome;
  }
  const checker_workspace::placed& placed = *laid_out;

  process_result run = start_checker(checker, test_number, workspace);
  // Tested before the reason is read, so a checker that wrote a reason and was then killed or
  // timed out is still a judge error. The exit status stays -1 here.
  if (run.ending != process_ending::exited) {
    outcome.checker_output = run.standard_output;
    outcome.message = describe_abnormal(run);
    return outcome;
  }
  std::optional<checker_reason> reason = parse_checker_reason(run.standard_error);
  if (!reason) {
    return judge_without_reason(checker, test_number, run, placed.answer_placed, workspace);
  }
  checker_run_facts facts;
  facts.exit_status = run.exit_status;
  facts.standard_output = run.standard_output;
  facts.answer_placed = placed.answer_placed;
  facts.answer_has_lone_line_feeds = placed.lone_line_feeds;
  // Reads a file from the workspace only when decide_verdict asks for its bytes to quote a line.
  // The lambda holds the workspace by reference, which outlives the call below.
  facts.file_bytes = [&workspace](const std::string& name) -> std::optional<std::string> {
    std::ifstream in(workspace.path() / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // The input stream is tested, not bytes: inserting an empty file sets the fail bit on bytes,
    // yet an empty file is a valid result. A file that did not open leaves in failed.
    if (!in) return std::nullopt;
    return bytes.str();
  };
  decided_verdict decided = decide_verdict(*reason, facts);
  outcome.result = decided.result;
  outcome.message = decided.message;
  outcome.checker_output = run.standard_output;
  outcome.exit_status = run.exit_status;
  outcome.cause = std::string(reason_line::cause_name(reason->cause));
  return outcome;
}

checker_outcome run_checker(const std::filesystem::path& checker, int test_number,
                            const checker_files& files, const std::filesystem::path& directory) {
  checker_outcome outcome;
  expected<std::string> problem_input = read_test_file(files.problem_input);
  // The reference is read only once the problem input has been. The loop below checks the problem
  // input first, so its error is the one reported when both files are bad.
  expected<std::string> reference =
      problem_input ? read_test_file(files.reference) : expected<std::string>();
  for (const expected<std::string>* judges : {&problem_input, &reference}) {
    if (!*judges) {
      outcome.message = "the judges' files: " + describe(judges->error());
      return outcome;
    }
  }
  // O_DIRECTORY makes the open fail on anything but a directory, and O_CLOEXEC keeps the
  // descriptor out of the checker process once it is executed.
  int opened = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (opened < 0) {
    outcome.message =
        "cannot open " + directory.string() + ": " + std::generic_category().message(errno);
    return outcome;
  }
  // The caller placed the answer file with the line ends it chose.
  checker_inputs inputs{*problem_input, *reference, {}, line_ends::as_written};
  if (files.answer) inputs.answer = *files.answer;
  checker_workspace workspace;
  workspace.use(opened, directory);
  outcome = run_checker(checker, test_number, inputs, workspace);
  // The descriptor was opened here and is closed here, after the last run that needs the
  // workspace; the early returns above come before it is open.
  workspace.forget();
  ::close(opened);
  return outcome;
}

}  // namespace judge
