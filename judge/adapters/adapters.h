// Adapters that run the checker inside other judging systems, each with that
// system's command line, files and exit statuses.
//
// Every adapter gives the checker the problem input, the answer and the
// reference answer under the checker's names, runs it and maps its verdict as
// `judge run` does (checker_run.h): AC, WA, PE (the checker cannot read the
// answer) or JE (the judges' files are at fault, or the checker gave no
// verdict). The judges' files are read as test files (test_set.h), through
// symbolic links as judging systems pass them; an answer that is missing or
// no regular file is no answer (PE) and is never waited on.
//
// Each lone LF of the answer becomes CR LF on the way (line_ends.h) unless
// the organiser asks for the answer as written.
//
// The same adapters are built into `judge` and into the one-file checkers of
// onefile/, each with a judge_for_adapter of its own:
// - judge (adapters.cpp) copies the files into a fresh scratch directory,
//   made under $TMPDIR, else /tmp, else the current directory, and removed
//   afterwards, and starts the checker built beside it (default_checker_path)
//   there;
// - the one-file checkers (onefile/checker_in_process.cpp) run the checker's
//   code inside their own process, its files held in memory: no scratch
//   directory, no child process, nothing beyond standard C++.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "checker_outcome.h"
#include "line_ends.h"

namespace judge {

// What one adapter call judges.
struct adapter_request {
  std::filesystem::path problem_input;
  std::filesystem::path reference;
  // The answer file; none: the answer is read from standard input.
  std::optional<std::filesystem::path> answer;
  line_ends ends = default_line_ends;
};

// Judges the request's answer.
checker_outcome judge_for_adapter(const adapter_request& request);

// `judge validator input_file judge_answer feedback_dir [flags] < team_output`:
// an output validator of the problem package format (DOMjudge, problemtools,
// BAPCtools). The team's output is read from standard input. Of the flags,
// `keep_lf` judges the output as written; others are ignored. Exit status 42
// for AC, 43 for WA and PE, 1 for JE and 2 for a wrong command line. The
// verdict, its reason and the checker's conflict lines are written to
// feedback_dir/judgemessage.txt; for JE the reason also goes to standard
// error.
int validator_command(const std::vector<std::string>& arguments);

// `judge testlib [--testset T] [--group G] [--keep-lf] input output answer
// [report [-appes]]`: a checker of the testlib convention (Polygon,
// Codeforces). Exit status 0 for AC, 1 for WA, 2 for PE (also when output
// does not exist), 3 for JE and for a wrong command line. Without a report
// file one line goes to standard error: "ok ...", "wrong answer ...", "wrong
// output format ..." or "FAIL ...". With one, the message goes into it, as a
// `<result outcome = "...">` XML element with -appes, and standard error
// says to see the file.
int testlib_command(const std::vector<std::string>& arguments);

// `judge cms [--keep-lf] input correct_output user_output`: a checker of
// CMS. For AC, WA and PE: the score "1.0" or "0.0" as the first line of
// standard output, a one-line message on standard error, exit status 0. For
// JE, and for a wrong command line: nothing on standard output, the reason on
// standard error, exit status 1, which the system takes as a failed
// evaluation.
int cms_command(const std::vector<std::string>& arguments);

}  // namespace judge
