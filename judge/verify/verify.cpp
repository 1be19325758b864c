#include "verify.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>
#include <system_error>

#include "command_failure.h"
#include "expectations.h"
#include "judges_data.h"
#include "printable.h"
#include "problem_limits.h"
#include "process.h"
#include "report.h"
#include "run.h"
#include "sandbox.h"
#include "scratch.h"
#include "test_set.h"
#include "units.h"
#include "verdict.h"

namespace judge {
namespace {

namespace fs = std::filesystem;

// One submission: its path below submissions/ and its file.
struct submission {
  std::string label;  // "accepted/greedy.py"
  fs::path file;      // absolute
};

struct submission_list {
  std::vector<submission> submissions;
  std::vector<std::string> warnings;
};

// The submissions of problem: every file in each folder of submissions/,
// folders and files in name order. A folder must have an expectation.
expected<submission_list> list_submissions(const fs::path& problem,
                                           const expectation_table& expectations) {
  submission_list found;
  fs::path root = fs::absolute(problem) / "submissions";
  std::error_code code;
  if (!fs::is_directory(root, code))
    return failure{failure_kind::missing, problem / "submissions", "no such directory"};
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(root, code)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with(".") || name == "submissions.yaml") continue;
    if (!entry.is_directory(code) || rules_for(expectations, name + "/").empty())
      return failure{failure_kind::malformed, problem / "submissions" / name,
                     "has no expected verdict: submissions/ holds the folders accepted, "
                     "wrong_answer, time_limit_exceeded, run_time_error, rejected, brute_force "
                     "and those submissions.yaml names"};
    folders.push_back(entry.path());
  }
  std::sort(folders.begin(), folders.end());
  for (const fs::path& directory : folders) {
    std::string folder = directory.filename().string();
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(directory, code)) {
      std::string name = entry.path().filename().string();
      if (name.starts_with(".")) continue;
      if (entry.is_directory(code)) {
        found.warnings.push_back((problem / "submissions" / folder / name).string() +
                                 ": a directory; only single-file submissions are judged");
        continue;
      }
      files.push_back(entry.path());
    }
    if (code) return file_failure(directory, "", code);
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
      found.submissions.push_back({folder + "/" + file.filename().string(), file});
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
    if (end == output.npos) end = output.size();
    std::string line = output.substr(start, end - start);
    if (first.empty()) first = line;
    if (line.find("error") != line.npos) return line;
    start = end + 1;
  }
  return first;
}

using command_words = std::vector<std::string>;

// A submission that cannot run: it does not compile, or is of no known kind.
failure cannot_run(std::string message) { return {failure_kind::malformed, {}, std::move(message)}; }

// The command that runs the submission, after compiling it into
// build_directory when it is a C or C++ source.
expected<command_words> prepare(const submission& entry, const fs::path& build_directory,
                                sandbox_mode mode) {
  std::string extension = entry.file.extension().string();
  fs::path program = build_directory / entry.file.stem();
  std::vector<std::string> compile;
  if (extension == ".c") {
    compile = {"gcc", "-O2", "-o", program.string(), entry.file.string(), "-lm"};
  } else if (extension == ".cpp" || extension == ".cc") {
    compile = {"g++", "-O2", "-std=c++20", "-o", program.string(), entry.file.string()};
  } else if (extension == ".py") {
    return command_words{"python3", entry.file.string()};
  } else if (access(entry.file.c_str(), X_OK) == 0) {
    return command_words{entry.file.string()};
  } else {
    return cannot_run("neither executable nor a .c, .cpp, .cc or .py source");
  }

  std::error_code code;
  fs::create_directories(build_directory, code);
  process_limits limits;
  limits.wall = std::chrono::seconds(300);
  limits.cpu = std::chrono::seconds(60);
  // Compiled in a sandbox of its own whose box is the build directory.
  sandbox_config config{
      {fs::absolute(entry.file, code)}, {}, build_directory, 64, std::uint64_t{1} << 30};
  std::optional<sandbox> box;
  if (mode != sandbox_mode::off) box.emplace(config);
  if (mode == sandbox_mode::on && !box->made())
    return cannot_run("cannot compile in a sandbox: " + describe(box->made().error()));
  process_streams streams;
  streams.box = box && box->made() ? &*box : nullptr;
  process_result compiled = run_process(compile, build_directory, limits, streams);
  if (compiled.ending == process_ending::failed_to_start)
    return cannot_run("cannot start " + compile[0] + ": " + compiled.start_failure->message);
  if (compiled.ending != process_ending::exited || compiled.exit_status != 0)
    return cannot_run("does not compile: " + error_line_of(compiled.standard_error));
  return command_words{program.string()};
}

// What one submission got on each test, and how that meets its rules.
struct submission_outcome {
  std::vector<test_report> tests;  // one per test; empty when it did not compile
  expectation_check check;
  std::string got;                 // "AC", "WA", "WA,TLE" or "CE"
  std::string note;                // the first test not AC and why, or why it did not run
};

// The verdicts got, for the table: AC when every test is AC, else each
// verdict other than AC in test order, once.
std::string verdicts_got(const std::vector<test_report>& tests) {
  std::vector<std::string> seen;
  for (const test_report& test : tests) {
    std::string name(verdict_name(test.result));
    if (test.result != verdict::accepted && std::find(seen.begin(), seen.end(), name) == seen.end())
      seen.push_back(name);
  }
  if (seen.empty()) return "AC";
  std::string text;
  for (const std::string& name : seen) text += (text.empty() ? "" : ",") + name;
  return text;
}

// Prepares the submission in scratch and judges it on every test of the
// problem: no test is left out when an earlier one failed, so that each
// verdict can be held against the rules.
expected<submission_outcome> judge_submission(const submission& entry,
                                              const verify_settings& options,
                                              const std::vector<const expectation*>& rules,
                                              const fs::path& scratch) {
  submission_outcome outcome;
  std::error_code code;
  if (!fs::create_directories(scratch, code))
    return file_failure(scratch, "cannot be made as a scratch directory", code);
  expected<command_words> program =
      prepare(entry, fs::absolute(scratch / "build"), options.run.sandbox);
  if (!program) {
    outcome.got = "CE";
    outcome.note = describe(program.error());
    outcome.check = check_expectations(rules, {{"", std::nullopt}});
    return outcome;
  }
  run_settings run = options.run;
  run.test_set = fs::absolute(options.problem);
  run.program = *program;
  test_set_run judged = judge::judge_test_set(run, [](const test_report&) {});
  if (judged.failed) return *judged.failed;
  outcome.tests = std::move(judged.reports);
  std::vector<test_verdict> verdicts;
  for (const test_report& test : outcome.tests) verdicts.push_back({test.name, test.result});
  outcome.check = check_expectations(rules, verdicts);
  outcome.got = verdicts_got(outcome.tests);
  for (const test_report& test : outcome.tests) {
    if (test.result == verdict::accepted) continue;
    outcome.note = printable(test.name + ": " + message_with_error_line(test));
    break;
  }
  return outcome;
}

// The slowest CPU time of the tests the submission ran, with its test.
struct slowest_test {
  double seconds = 0;
  std::string test;
};

std::optional<slowest_test> slowest_of(const submission_outcome& outcome) {
  std::optional<slowest_test> slowest;
  for (const test_report& test : outcome.tests) {
    if (test.program_ran && (!slowest || test.cpu_seconds > slowest->seconds))
      slowest = slowest_test{test.cpu_seconds, test.name};
  }
  return slowest;
}

std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string right_aligned(const std::string& text, std::size_t width) {
  return std::string(width - std::min(width, text.size()), ' ') + text;
}

// One row of the table; the header is a row too.
void write_row(std::size_t label_width, const std::string& label, const std::string& got,
               const std::string& slowest, const std::string& note) {
  std::cout << padded(label, label_width) << padded(got, 9) << right_aligned(slowest, 7)
            << (note.empty() ? "" : "  ") << note << '\n'
            << std::flush;
}

// The matrix of every submission's verdict and CPU time on every test.
void write_matrix(std::size_t label_width, const std::vector<submission>& submissions,
                  const std::vector<submission_outcome>& outcomes,
                  const std::vector<std::string>& tests) {
  std::vector<std::size_t> widths;
  auto write_line = [](std::string line) {
    while (line.ends_with(' ')) line.pop_back();
    std::cout << line << '\n';
  };
  std::cout << "\nverdict and CPU seconds of each submission on each test:\n";
  std::string header = padded("submission", label_width);
  for (const std::string& test : tests) {
    widths.push_back(std::max<std::size_t>(test.size(), 8) + 2);
    header += padded(printable(test), widths.back());
  }
  write_line(header);
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    std::string line = padded(submissions[i].label, label_width);
    for (std::size_t t = 0; t < tests.size(); ++t) {
      std::string cell = "CE";
      if (t < outcomes[i].tests.size()) {
        const test_report& test = outcomes[i].tests[t];
        cell = std::string(verdict_name(test.result));
        if (test.program_ran) cell += " " + seconds_shown(test.cpu_seconds, "%.2f");
      }
      line += padded(cell, widths[t]);
    }
    write_line(line);
  }
}

// The time limit the lower submissions call for, within the problem's
// margins, and what the upper ones say of it.
void write_time_limit(const std::vector<submission>& submissions,
                      const std::vector<submission_outcome>& outcomes,
                      const problem_limits& limits, double run_limit) {
  std::optional<slowest_test> slowest;
  std::string setter;
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    if (outcomes[i].check.use != time_limit_use::lower || !outcomes[i].check.met) continue;
    std::optional<slowest_test> own = slowest_of(outcomes[i]);
    if (own && (!slowest || own->seconds > slowest->seconds)) {
      slowest = own;
      setter = submissions[i].label;
    }
  }
  std::cout << '\n';
  if (!slowest) {
    std::cout << "no proposed time limit: no submission used for it (as accepted/ is) got its "
                 "expected verdicts\n";
    return;
  }
  double proposed =
      round_up_to_resolution(slowest->seconds * limits.ac_to_time_limit, limits.time_resolution);
  std::cout << "proposed time limit: " << seconds_text(proposed) << " (" << setter << " took "
            << seconds_shown(slowest->seconds, "%.3f") << " s on " << slowest->test
            << "; times ac_to_time_limit " << seconds_shown(limits.ac_to_time_limit, "%g")
            << ", rounded up to a multiple of time_resolution "
            << seconds_text(limits.time_resolution) << ")\n";
  if (limits.time_limit) {
    std::cout << "problem.yaml's time limit " << seconds_text(*limits.time_limit)
              << (*limits.time_limit + 1e-9 >= proposed ? " is at least that\n"
                                                        : " is below it\n");
  }
  double must_exceed = proposed * limits.time_limit_to_tle;
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    if (outcomes[i].check.use != time_limit_use::upper) continue;
    std::optional<slowest_test> own = slowest_of(outcomes[i]);
    double took = own ? own->seconds : 0;
    std::cout << submissions[i].label << " must run longer than " << seconds_text(must_exceed)
              << " (the limit times time_limit_to_tle "
              << seconds_shown(limits.time_limit_to_tle, "%g") << "): ";
    if (took > must_exceed) {
      std::cout << "it took " << seconds_shown(took, "%.3f") << " s\n";
    } else if (outcomes[i].got.find("TLE") != std::string::npos && run_limit <= must_exceed) {
      std::cout << "it was stopped at the limit of this run, " << seconds_text(run_limit)
                << "; run with --time-limit " << seconds_shown(must_exceed * 1.2, "%.1f")
                << " to see\n";
    } else {
      std::cout << "NOT SO, it took " << seconds_shown(took, "%.3f") << " s at most\n";
    }
  }
}

// What a verification works on, once it is known to be possible.
struct verification {
  problem_limits limits;
  test_set_listing listing;
  expectation_table expectations;
  submission_list listed;
};

// Reads the problem: its limits, its tests (linted first: with a fault in
// the judges' data every verdict would blame the submissions), the expected
// verdicts and the submissions; why it cannot be verified. Warnings go to
// standard error on the way.
expected<void> read_problem(const verify_settings& options, verification& problem) {
  test_set_listing& listing = problem.listing;
  expected<test_set_listing> listed = list_test_set(options.problem);
  if (!listed) return listed.error();
  listing = std::move(*listed);
  print_warnings(listing, "verify");
  if (!listing.problem)
    return failure{failure_kind::malformed, options.problem,
                   "not a problem directory (it holds no data/)"};
  if (std::none_of(listing.tests.begin(), listing.tests.end(),
                   [](const test_case& test) { return test.group == "secret"; }))
    return failure{failure_kind::malformed, options.problem / "data" / "secret",
                   "no tests (<name>.in with <name>.ans)"};

  if (expected<void> clean = lint_judges_data(options.problem, "verify", options.allow_lint_faults,
                                              "judged", "judges");
      !clean)
    return clean;

  expected<expectation_table> expectations =
      read_expectations(fs::absolute(options.problem) / "submissions");
  if (!expectations) return expectations.error();
  problem.expectations = std::move(*expectations);
  for (const std::string& warning : problem.expectations.warnings)
    std::cerr << "judge verify: warning: " << warning << '\n';
  expected<submission_list> submissions = list_submissions(options.problem, problem.expectations);
  if (!submissions) return submissions.error();
  problem.listed = std::move(*submissions);
  for (const std::string& warning : problem.listed.warnings)
    std::cerr << "judge verify: warning: " << warning << '\n';
  if (problem.listed.submissions.empty())
    return failure{failure_kind::malformed, options.problem / "submissions", "no submissions"};
  return {};
}

// What judging every submission gave.
struct verdicts {
  std::vector<submission_outcome> outcomes;
  std::vector<std::string> unexpected;  // "accepted/x.py (WA)"
};

// Judges each submission on every test, in scratch, writing its row as it
// is done; stops early on a stop, and on a submission that could not be
// judged, whose failure it gives.
expected<verdicts> judge_submissions(const verify_settings& options, const verification& problem,
                           const fs::path& scratch, std::size_t label_width) {
  verdicts judged;
  const std::vector<submission>& submissions = problem.listed.submissions;
  for (std::size_t i = 0; i < submissions.size(); ++i) {
    const submission& entry = submissions[i];
    expected<submission_outcome> judged_one = judge_submission(
        entry, options, rules_for(problem.expectations, entry.label), scratch / std::to_string(i));
    if (stop_requested()) break;
    if (!judged_one) return judged_one.error();
    submission_outcome& outcome = *judged_one;
    std::string note = outcome.note;
    if (!outcome.check.met) {
      judged.unexpected.push_back(entry.label + " (" + outcome.got + ")");
      note = "NOT AS EXPECTED: " + outcome.check.reason + (note.empty() ? "" : "; " + note);
    }
    std::optional<slowest_test> slowest = slowest_of(outcome);
    write_row(label_width, entry.label, outcome.got,
              slowest ? seconds_shown(slowest->seconds, "%.2fs") : "-", note);
    judged.outcomes.push_back(std::move(outcome));
  }
  return judged;
}

}  // namespace

int verify_problem(const verify_settings& options, const problem_limits& limits) {
  verification problem;
  problem.limits = limits;
  if (expected<void> read = read_problem(options, problem); !read)
    return command_failed("verify", read.error());

  // Registered as the run's scratch space, so that a signal removes it too.
  scratch_space scratch_area;
  if (expected<void> made = scratch_area.made(); !made) return command_failed("verify", made.error());
  const std::vector<submission>& submissions = problem.listed.submissions;
  std::size_t label_width = std::string_view("submission").size();
  for (const submission& entry : submissions) label_width = std::max(label_width, entry.label.size());
  label_width += 2;
  write_row(label_width, "submission", "got", "slowest", "first test not AC");
  expected<verdicts> judging = judge_submissions(options, problem, scratch_area.path(), label_width);
  scratch_area.remove();
  if (stop_requested()) {
    std::cerr << "judge verify: stopped\n";
    return 130;
  }
  if (!judging) return command_failed("verify", judging.error());
  const verdicts& judged = *judging;

  std::vector<std::string> test_names;
  for (const test_case& test : problem.listing.tests) test_names.push_back(test.name);
  write_matrix(label_width, submissions, judged.outcomes, test_names);
  write_time_limit(submissions, judged.outcomes, problem.limits, options.run.time_limit);

  std::size_t count = submissions.size();
  std::cout << '\n' << count << (count == 1 ? " submission" : " submissions");
  if (judged.unexpected.empty()) {
    std::cout << ": each got its expected verdicts\n";
    return 0;
  }
  std::cout << ": " << judged.unexpected.size() << " did not get the expected verdicts:";
  for (const std::string& label : judged.unexpected) std::cout << ' ' << label;
  std::cout << '\n';
  return 1;
}

}  // namespace judge
