/*
 * Judges the submissions of a problem one after another and compares the verdict each gets with
 * those its folder promises. verify_command first checks the command line, the test sets and the
 * list of submissions, so that a faulty problem ends with status 2 before anything is compiled.
 * Then judge_submission turns a submission into a command and runs it over the sample and secret
 * sets, and its row is printed as soon as it is known. The slowest CPU time of accepted
 * submissions that met their expectation is carried through that loop and becomes the proposed
 * time limit.
 */
#include "verify.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "printable.h"
#include "process.h"
#include "report.h"
#include "run.h"
#include "run_options.h"
#include "sandbox.h"
#include "scratch.h"
#include "test_set.h"
#include "verdict.h"

namespace judge {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view usage_text =
    "usage: judge verify PROBLEM [options]\n"
    "\n"
    "Judges every submission of PROBLEM over its tests and compares each verdict\n"
    "with the one expected of it:\n"
    "  PROBLEM/data/sample/<n>.in, <n>.ans   optional sample tests, judged first\n"
    "  PROBLEM/data/secret/<n>.in, <n>.ans   the tests\n"
    "  PROBLEM/submissions/accepted/             expected AC on every test\n"
    "  PROBLEM/submissions/wrong_answer/         expected WA (or PE)\n"
    "  PROBLEM/submissions/time_limit_exceeded/  expected TLE\n"
    "  PROBLEM/submissions/run_time_error/       expected RTE (or MLE)\n"
    "A submission is a program or #! script, run as it is, or a source:\n"
    "  NAME.c          gcc -O2 -o PROGRAM NAME.c -lm\n"
    "  NAME.cpp, .cc   g++ -O2 -std=c++20 -o PROGRAM NAME.cpp\n"
    "  NAME.py         python3 NAME.py\n"
    "Its verdict is that of its first test not AC. The proposed time limit is\n"
    "twice the slowest CPU time of an accepted submission, rounded up to 0.1 s.\n"
    "\n"
    "options, as for judge run (see judge run --help):\n"
    "  --time-limit T, --wall-limit T, --memory-limit SIZE, --output-limit SIZE\n"
    "                    the limits of every test (default CPU time 2 s)\n"
    "  --stdio           the submissions read standard input and write standard\n"
    "                    output instead of korlane.in and korlane.out\n"
    "  -j, --jobs N      tests run at once (default: the number of cores)\n"
    "  --checker PATH    the checker (default: the one built beside judge)\n"
    "  -h, --help        show this help\n"
    "\n"
    "Exit status: 0 when every submission got its expected verdict, 1 when one\n"
    "did not, 2 when the problem could not be verified.\n";

struct verify_options {
  fs::path problem;
  run_options run;    // how each submission runs; test_set and program are set per run
  bool help = false;  // --help or -h was given
  std::string error;  // what is wrong with the command line; empty when nothing
};

// PROBLEM and the options of judge run that say how a program runs; the
// others (--answers, reports, --keep, a program after --) have no meaning here.
verify_options parse_options(const std::vector<std::string>& arguments) {
  verify_options options;
  // This search has to come before "--" is appended below, or a program given by the user would be
  // taken by the run's parser without complaint.
  if (std::find(arguments.begin(), arguments.end(), "--") != arguments.end()) {
    options.error = "judge verify takes no program: the submissions are the programs";
    return options;
  }
  // The appended "-- true" gives the run's parser a program to find. "true" is never run:
  // judge_test_set puts the submission's own command in its place.
  std::vector<std::string> run_arguments = arguments;
  run_arguments.insert(run_arguments.end(), {"--", "true"});
  run_command_line line = parse_run_options(run_arguments);
  if (!line.error.empty() && line.options.test_set.empty()) {
    // The run's parser names the problem a test set; see whether it is the
    // only thing missing.
    run_arguments.insert(run_arguments.begin(), "PROBLEM");
    // If the line parses once a directory is put in front, the missing directory was the only
    // fault. Otherwise the second parse's error is the one shown, so a bad option is named rather
    // than a missing test set.
    run_command_line with_problem = parse_run_options(run_arguments);
    options.error = with_problem.error.empty() ? "no problem directory given" : with_problem.error;
    return options;
  }
  options.help = line.help;
  options.run = line.options;
  options.problem = line.options.test_set;
  // A parse error takes precedence. Options that parse but mean nothing here are refused rather
  // than silently ignored.
  if (!line.error.empty()) {
    options.error = line.error;
  } else if (options.run.answers || options.run.json || options.run.junit || options.run.keep) {
    options.error = "--answers, --json, --junit and --keep are options of judge run only";
  }
  return options;
}

// What a submission directory promises: the verdicts that meet it.
struct expectation {
  std::string_view directory;  // under submissions/
  std::string_view shown;      // in the table's expected column
  // Either verdict meets the expectation. A folder that accepts only one lists it twice to fill
  // the array.
  std::array<verdict, 2> verdicts;
};

// The order here is the order in which folders are judged and shown. Submissions keep pointers to
// these elements, which stay valid because the array lives as long as the program.
constexpr expectation expectations[] = {
    {submission_folders[0], "AC", {verdict::accepted, verdict::accepted}},
    {submission_folders[1], "WA", {verdict::wrong_answer, verdict::presentation_error}},
    {submission_folders[2], "TLE", {verdict::time_limit, verdict::time_limit}},
    {submission_folders[3], "RTE", {verdict::runtime_error, verdict::memory_limit}},
};

struct submission {
  std::string label;  // "accepted/greedy.py"
  fs::path file;      // absolute
  const expectation* expected = nullptr;
};

// When error is set, submissions may be partly filled and is not to be used. Warnings do not stop
// the judging.
struct submission_list {
  std::vector<submission> submissions;
  std::vector<std::string> warnings;
  std::string error;
};

// The submissions of problem in the order of expectations, each directory in
// name order.
submission_list list_submissions(const fs::path& problem) {
  submission_list found;
  // Made absolute so that the paths hold whatever directory a compiler or program runs in.
  // Messages use the path as the user gave it.
  fs::path root = fs::absolute(problem) / "submissions";
  std::error_code failure;
  if (!fs::is_directory(root, failure)) {
    found.error = (problem / "submissions").string() + ": no such directory";
    return found;
  }
  // The whole top level is checked before any submission is listed, so that a misspelt folder is
  // an error and its submissions are not left out unnoticed.
  for (const auto& entry : fs::directory_iterator(root, failure)) {
    std::string name = entry.path().filename().string();
    bool known = std::any_of(std::begin(expectations), std::end(expectations),
                             [&](const expectation& e) { return e.directory == name; });
    // Hidden names are passed over before the check, so that a .gitignore, say, does not stop the
    // run.
    if (name.starts_with(".")) continue;
    // The name alone is not enough: a plain file called "accepted" is refused too.
    if (!known || !entry.is_directory(failure)) {
      found.error = (problem / "submissions" / name).string() +
                    ": submissions/ may hold only the folders accepted, wrong_answer, "
                    "time_limit_exceeded and run_time_error";
      return found;
    }
  }
  for (const expectation& expected : expectations) {
    fs::path directory = root / expected.directory;
    // A folder that is absent simply adds no submissions; verify_command complains only when the
    // whole list is empty.
    if (!fs::is_directory(directory, failure)) continue;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(directory, failure)) {
      std::string name = entry.path().filename().string();
      if (name.starts_with(".")) continue;
      if (entry.is_directory(failure)) {
        found.warnings.push_back((problem / "submissions" / expected.directory / name).string() +
                                 ": a directory; only single-file submissions are judged");
        continue;
      }
      files.push_back(entry.path());
    }
    // A directory that cannot be opened sets failure and gives an end iterator, so the loop above
    // runs zero times. Without this test it would look like an empty folder.
    if (failure) {
      found.error = directory.string() + ": " + failure.message();
      return found;
    }
    // A directory is iterated in no specified order; sorting makes the table the same from run to
    // run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
      found.submissions.push_back(
          {std::string(expected.directory) + "/" + file.filename().string(), file, &expected});
  }
  return found;
}

// The line of a compiler's message that says what failed: the first one
// that mentions an error, else the first one.
std::string error_line_of(const std::string& output) {
  std::string first;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    // The last line may lack a newline and then ends where the output ends.
    if (end == output.npos) end = output.size();
    std::string line = output.substr(start, end - start);
    // Leading blank lines leave first empty, so the fallback is the first line with text. For
    // "a.c: In function 'main':" followed by "a.c:3:5: error: ...", the second line is returned.
    if (first.empty()) first = line;
    if (line.find("error") != line.npos) return line;
    start = end + 1;
  }
  return first;
}

// On return from prepare exactly one of command and error is filled. An error here is shown as CE,
// even when the cause is the sandbox or an unknown kind of file.
struct prepared_program {
  std::vector<std::string> command;
  std::string error;  // why it cannot run: it does not compile, or is of no known kind
};

// The command that runs the submission, after compiling it into
// build_directory when it is a C or C++ source.
prepared_program prepare(const submission& entry, const fs::path& build_directory,
                         sandbox_mode mode) {
  prepared_program prepared;
  // The extension is looked at before the execute permission, so a .py or .cpp file marked
  // executable is still interpreted or compiled.
  std::string extension = entry.file.extension().string();
  fs::path program = build_directory / entry.file.stem();
  std::vector<std::string> compile;
  if (extension == ".c") {
    compile = {"gcc", "-O2", "-o", program.string(), entry.file.string(), "-lm"};
  } else if (extension == ".cpp" || extension == ".cc") {
    compile = {"g++", "-O2", "-std=c++20", "-o", program.string(), entry.file.string()};
  } else if (extension == ".py") {
    prepared.command = {"python3", entry.file.string()};
    return prepared;
  } else if (access(entry.file.c_str(), X_OK) == 0) {
    prepared.command = {entry.file.string()};
    return prepared;
  } else {
    prepared.error = "neither executable nor a .c, .cpp, .cc or .py source";
    return prepared;
  }

  std::error_code failure;
  fs::create_directories(build_directory, failure);
  // The limits keep a source that makes the compiler run on and on from holding up the whole
  // verification; hitting one is reported below as not compiling.
  process_limits limits;
  limits.wall = std::chrono::seconds(300);
  limits.cpu = std::chrono::seconds(60);
  // Compiled in a sandbox of its own whose box is the build directory.
  sandbox_config config{{fs::absolute(entry.file, failure)}, {}, build_directory, 64, std::uint64_t{1} << 30};
  std::optional<sandbox> box;
  // With mode off no box is made, and with mode on a box that cannot be set up is an error. In any
  // other mode such a failure is passed over and the compiler runs without a box.
  if (mode != sandbox_mode::off) box.emplace(config);
  if (mode == sandbox_mode::on && !box->error().empty()) {
    prepared.error = "cannot compile in a sandbox: " + box->error();
    return prepared;
  }
  process_streams streams;
  // This points into box, which therefore has to outlive the call to run_process.
  streams.box = box && box->error().empty() ? &*box : nullptr;
  process_result compiled = run_process(compile, build_directory, limits, streams);
  if (compiled.ending == process_ending::failed_to_start) {
    // A compiler that cannot be started is told apart from a source it rejects, since the source
    // is not to blame.
    prepared.error = "cannot start " + compile[0] + ": " + compiled.start_error;
  } else if (compiled.ending != process_ending::exited || compiled.exit_status != 0) {
    prepared.error = "does not compile: " + error_line_of(compiled.standard_error);
  } else {
    prepared.command = {program.string()};
  }
  return prepared;
}

// The verdict of each test of test_set for program, judged in this process
// as judge run judges it. error says why the test set could not be judged.
struct test_set_outcome {
  std::vector<test_report> tests;
  std::string error;
};

test_set_outcome judge_test_set(const fs::path& test_set, const std::vector<std::string>& program,
                                const verify_options& options) {
  // A copy, because options is shared by all submissions and only the test set and program differ
  // between runs.
  run_options run = options.run;
  run.test_set = test_set;
  run.program = program;
  // The qualified name picks the function of namespace judge, not the one being defined here. The
  // empty callback means that nothing is printed test by test.
  test_set_run judged = judge::judge_test_set(run, [](const test_report&) {});
  return {std::move(judged.reports), std::move(judged.error)};
}

// error and note differ in effect: an error ends the whole verification with status 2, while a
// note is only shown in the submission's row.
struct submission_outcome {
  std::string got;  // a verdict name, or "CE"
  // Stays false for CE, so a submission that does not compile counts as unexpected in whatever
  // folder it is.
  bool as_expected = false;
  // Empty when the program ran on no test, which the table shows as "-".
  std::optional<double> slowest;  // CPU seconds on its slowest test
  std::string note;               // the first test not AC and why, or why it did not run
  std::string error;              // why it could not be judged at all; empty when it was
};

struct test_data {
  std::string name;  // "sample" or "secret"
  fs::path directory;
};

// Prepares the submission in scratch and judges it over every test set in
// turn; its verdict is that of its first test not AC.
submission_outcome judge_submission(const submission& entry, const std::vector<test_data>& data,
                                    const verify_options& options, const fs::path& scratch) {
  submission_outcome outcome;
  std::error_code failure;
  // create_directories also returns false for a directory that already exists, so each submission
  // needs a path of its own; verify_command uses its index in the list.
  if (!fs::create_directories(scratch, failure)) {
    outcome.error = "cannot make a scratch directory " + scratch.string() + ": " + failure.message();
    return outcome;
  }
  prepared_program program = prepare(entry, fs::absolute(scratch / "build"), options.run.sandbox);
  if (!program.error.empty()) {
    outcome.got = "CE";
    outcome.note = program.error;
    return outcome;
  }
  std::optional<test_report> first_failure;
  std::string first_failure_set;
  // A failure in the samples does not end the loop: the secret tests are still judged, because
  // slowest is taken over all tests.
  for (const test_data& set : data) {
    test_set_outcome judged = judge_test_set(set.directory, program.command, options);
    if (!judged.error.empty()) {
      outcome.error = judged.error;
      return outcome;
    }
    for (const test_report& test : judged.tests) {
      // A test on which the program did not run has no CPU time worth counting.
      if (test.program_ran)
        outcome.slowest = std::max(outcome.slowest.value_or(0), test.cpu_seconds);
      // Only the first failure is kept, and later ones do not change the verdict: with WA on
      // secret 3 and TLE on secret 5 the result is WA. Samples count as earlier because they come
      // first in data.
      if (test.result != verdict::accepted && !first_failure) {
        first_failure = test;
        first_failure_set = set.name;
      }
    }
  }
  verdict result = first_failure ? first_failure->result : verdict::accepted;
  outcome.got = verdict_name(result);
  if (first_failure) {
    outcome.note = printable(first_failure_set + " " + std::to_string(first_failure->number) +
                             ": " + message_with_error_line(*first_failure));
  }
  const auto& verdicts = entry.expected->verdicts;
  // A judge error is in no folder's pair of verdicts, so it is never as expected.
  outcome.as_expected = std::find(verdicts.begin(), verdicts.end(), result) != verdicts.end();
  return outcome;
}

// A time in the table, as judge run's table shows it: "0.08s".
std::string table_seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2fs", seconds);
  return text;
}

// Text longer than the width is kept whole and pushes the later columns to the right.
std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string right_aligned(const std::string& text, std::size_t width) {
  // Taking the minimum first keeps the unsigned subtraction from wrapping round when the text is
  // wider than the column.
  return std::string(width - std::min(width, text.size()), ' ') + text;
}

// One row of the table; the header is a row too.
void write_row(std::size_t label_width, const std::string& label, std::string_view expected,
               const std::string& got, const std::string& slowest, const std::string& note) {
  // The flush makes a row appear when its submission is done, even when the output goes to a pipe.
  std::cout << padded(label, label_width) << padded(std::string(expected), 10) << padded(got, 5)
            << right_aligned(slowest, 7) << (note.empty() ? "" : "  ") << note << '\n'
            << std::flush;
}

}  // namespace

long proposed_time_limit_tenths(double slowest_accepted_seconds) {
  // In whole milliseconds, as judge run reports them, so that no binary
  // fraction rounds 0.05 s up to 0.2 s.
  long milliseconds = std::lround(slowest_accepted_seconds * 1000);
  // Adding 99 before the integer division rounds up: 50 ms gives 199 / 100 = 1 tenth, 51 ms gives
  // 201 / 100 = 2. A time of 0 ms gives 99 / 100 = 0, which the maximum lifts to 1.
  return std::max(1L, (2 * milliseconds + 99) / 100);
}

int verify_command(const std::vector<std::string>& arguments) {
  verify_options options = parse_options(arguments);
  // Help is looked at before the error, so it wins when both are set.
  if (options.help) {
    std::cout << usage_text;
    return 0;
  }
  if (!options.error.empty()) {
    std::cerr << "judge verify: " << options.error << " (see judge verify --help)\n";
    return 2;
  }

  std::vector<test_data> data;
  for (const char* name : {"sample", "secret"}) {
    fs::path directory = fs::absolute(options.problem) / "data" / name;
    std::error_code failure;
    // Comparing with a string_view compares the text, not the pointers. Only an absent sample
    // folder is passed over; one that exists without tests is an error, as for secret.
    if (name == std::string_view("sample") && !fs::exists(directory, failure)) continue;
    test_set_listing listing = list_test_set(directory);
    if (!listing.error.empty() || listing.tests.empty()) {
      std::cerr << "judge verify: " << (options.problem / "data" / name).string() << ": "
                << (listing.error.empty() ? "no tests (<n>.in with <n>.ans)" : listing.error)
                << '\n';
      return 2;
    }
    data.push_back({name, directory});
  }

  submission_list listed = list_submissions(options.problem);
  for (const std::string& warning : listed.warnings)
    std::cerr << "judge verify: warning: " << warning << '\n';
  if (!listed.error.empty() || listed.submissions.empty()) {
    std::cerr << "judge verify: "
              << (listed.error.empty()
                      ? (options.problem / "submissions").string() + ": no submissions"
                      : listed.error)
              << '\n';
    return 2;
  }

  // Registered as the run's scratch space, so that a signal removes it too.
  scratch_space scratch_area;
  if (!scratch_area.error().empty()) {
    std::cerr << "judge verify: " << scratch_area.error() << '\n';
    return 2;
  }
  const fs::path& scratch = scratch_area.path();

  // Starts from the header's own width, so that short labels do not push the header out of line.
  std::size_t label_width = std::string_view("submission").size();
  for (const submission& entry : listed.submissions)
    label_width = std::max(label_width, entry.label.size());
  label_width += 2;
  write_row(label_width, "submission", "expected", "got", "slowest", "first test not AC");

  std::optional<double> slowest_accepted;
  std::vector<std::string> unexpected;
  int exit_status = 0;
  for (std::size_t i = 0; i < listed.submissions.size() && exit_status != 2; ++i) {
    const submission& entry = listed.submissions[i];
    submission_outcome outcome =
        judge_submission(entry, data, options, scratch / std::to_string(i));
    // Tested before the outcome is used, because a stop may have cut its tests short. Such a
    // submission gets no row and is not counted.
    if (stop_requested()) break;
    if (!outcome.error.empty()) {
      std::cerr << "judge verify: " << outcome.error << '\n';
      exit_status = 2;
      break;
    }
    // Being as expected in this folder means AC on every test, so an accepted submission that
    // fails cannot raise the proposed limit. With 0.31 s and 0.42 s, 0.42 is kept.
    if (outcome.as_expected && entry.expected->directory == "accepted" && outcome.slowest)
      slowest_accepted = std::max(slowest_accepted.value_or(0), *outcome.slowest);
    if (!outcome.as_expected) {
      unexpected.push_back(entry.label + " (" + outcome.got + ")");
      // Unlike status 2, this lets the loop go on, so that one run shows all the unexpected
      // verdicts.
      exit_status = 1;
      outcome.note = "NOT AS EXPECTED; " + outcome.note;
    }
    std::string slowest = outcome.slowest ? table_seconds(*outcome.slowest) : "-";
    write_row(label_width, entry.label, entry.expected->shown, outcome.got, slowest, outcome.note);
  }

  scratch_area.remove();
  if (stop_requested()) {
    std::cerr << "judge verify: stopped\n";
    // 130 is the shell's convention for a program ended by an interrupt: 128 plus signal number 2.
    return 130;
  }
  if (exit_status == 2) return 2;

  if (slowest_accepted) {
    long tenths = proposed_time_limit_tenths(*slowest_accepted);
    char slowest[32];
    std::snprintf(slowest, sizeof slowest, "%.3f", *slowest_accepted);
    // Printed from whole tenths, so no floating-point rounding comes in: 0.31 s gives (620 + 99) /
    // 100 = 7 tenths, shown as 0.7.
    std::cout << "proposed time limit: " << tenths / 10 << '.' << tenths % 10
              << " s (twice the slowest accepted CPU time, " << slowest
              << " s, rounded up to a tenth of a second)\n";
  } else {
    std::cout << "no proposed time limit: no accepted submission got AC\n";
  }
  std::size_t count = listed.submissions.size();
  if (unexpected.empty()) {
    std::cout << count << (count == 1 ? " submission" : " submissions")
              << ": each got its expected verdict\n";
  } else {
    std::cout << count << (count == 1 ? " submission" : " submissions") << ": " << unexpected.size()
              << " did not get the expected verdict:";
    for (const std::string& label : unexpected) std::cout << ' ' << label;
    std::cout << '\n';
  }
  return exit_status;
}

}  // namespace judge
