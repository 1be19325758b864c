/*
 * Turns the arguments of `judge verify` into settings and hands them to verify_problem, whose
 * result is the exit status. The parser takes out the options judge run doesn't share, lets
 * parse_run_options read the rest, and then sets the choice of streams itself. The command may
 * parse twice: the first pass yields the problem's directory, from which the limits are read, and
 * a second pass adds the problem's own time limit when the arguments have none. A failure on the
 * way ends the command through command_failed, before anything is judged.
 */
#include "verify_command.h"

#include <algorithm>
#include <iostream>
#include <string_view>

#include "command_failure.h"
#include "command_options.h"
#include "problem_limits.h"
#include "run_command.h"
#include "units.h"
#include "verify.h"

namespace judge {
namespace {

// Printed for --help alone. The defaults, compile commands and exit statuses in it are written out
// by hand, so a change to any of them in the code has to be repeated here.
constexpr std::string_view usage_text =
    "usage: judge verify PROBLEM [options]\n"
    "\n"
    "Judges every submission of PROBLEM on every test and holds its verdicts\n"
    "against those the problem package format expects of its folder:\n"
    "  PROBLEM/data/sample/<name>.in, .ans    optional sample tests, judged first\n"
    "  PROBLEM/data/secret/<name>.in, .ans    the tests\n"
    "  PROBLEM/submissions/accepted/             AC on every test\n"
    "  PROBLEM/submissions/wrong_answer/         AC or WA, and WA on some test\n"
    "  PROBLEM/submissions/time_limit_exceeded/  AC or TLE, and TLE on some test\n"
    "  PROBLEM/submissions/run_time_error/       AC or RTE, and RTE on some test\n"
    "  PROBLEM/submissions/rejected/             not AC on some test\n"
    "  PROBLEM/submissions/brute_force/          AC, TLE or RTE, and not AC on one\n"
    "  PROBLEM/submissions/submissions.yaml      optional: permitted, required and\n"
    "                                            use_for_time_limit by pattern\n"
    "  PROBLEM/problem.yaml                      optional: limits (time_limit,\n"
    "                                            time_resolution, time_multipliers)\n"
    "PE counts as WA and MLE as RTE, as the judging systems count them.\n"
    "A submission is a program or #! script, run as it is, or a source:\n"
    "  NAME.c          gcc -O2 -o PROGRAM NAME.c -lm\n"
    "  NAME.cpp, .cc   g++ -O2 -std=c++20 -o PROGRAM NAME.cpp\n"
    "  NAME.py         python3 NAME.py\n"
    "It reads standard input and writes standard output, as the exported package\n"
    "runs it. The report: each submission's verdicts, the matrix of verdicts and\n"
    "times by test, and the proposed time limit: the slowest accepted CPU time\n"
    "times ac_to_time_limit, rounded up to a multiple of time_resolution.\n"
    "\n"
    "options, as for judge run (see judge run --help):\n"
    "  --time-limit T, --wall-limit T, --memory-limit SIZE, --output-limit SIZE\n"
    "                    the limits of every test (default CPU time: problem.yaml's\n"
    "                    time_limit, else 2 s)\n"
    "  --sandbox MODE, --process-limit N\n"
    "                    the sandbox each submission runs and compiles in\n"
    "  --files           the submissions read korlane.in and write korlane.out\n"
    "                    instead of standard input and output, which every\n"
    "                    system the package goes to gives them (--stdio, the\n"
    "                    default, says so)\n"
    "  --keep-lf         judge each answer as written; by default each LF not\n"
    "                    after a CR becomes CR LF before the checker reads it\n"
    "  -j, --jobs N      tests run at once (default: the number of cores)\n"
    "  --checker PATH    the checker (default: the one built beside judge)\n"
    "  --allow-lint-faults  judge tests whose files judge lint finds at fault;\n"
    "                    without it such a test stops the verification\n"
    "  -h, --help        show this help\n"
    "\n"
    "Exit status: 0 when every submission got its expected verdicts, 1 when one\n"
    "did not, 2 when the problem could not be verified.\n";

struct verify_command_line {
  verify_settings settings;
  bool help = false;  // --help or -h was given
};

// PROBLEM and the options of judge run that say how a program runs; the
// others (--answers, reports, --keep, a program after --) have no meaning here.
expected<verify_command_line> parse_options(const std::vector<std::string>& arguments) {
  verify_command_line options;
  // The submissions run as the exported package runs them, on standard
  // input and output, unless --files asks for korlane.in and korlane.out.
  std::vector<std::string> run_arguments;
  // Both are gathered over the whole list before they are compared, so the order in which the two
  // options come makes no difference.
  bool files = false, stdio = false;
  for (const std::string& argument : arguments) {
    files = files || argument == "--files";
    stdio = stdio || argument == "--stdio";
    options.settings.allow_lint_faults =
        options.settings.allow_lint_faults || argument == "--allow-lint-faults";
    // --stdio is passed on, being an option of judge run too; the two held back here are handled
    // entirely in this function.
    if (argument != "--files" && argument != "--allow-lint-faults")
      run_arguments.push_back(argument);
  }
  if (files && stdio) return usage_failure("--files and --stdio exclude each other");
  expected<run_command_line> parsed = parse_run_options(run_arguments, run_operands::directory_alone);
  if (!parsed) return parsed.error();
  const run_command_line& line = *parsed;
  options.help = line.help;
  options.settings.run = line.settings;
  // Has to follow the copy of line.settings, which would overwrite it. With neither option given
  // files is false, so stdio becomes true; --files alone makes it false.
  options.settings.run.stdio = !files;
  options.settings.problem = line.settings.test_set;
  // parse_run_options accepts these as judge run's own, so they have to be refused here, after it
  // has read them.
  if (line.settings.answers || line.json || line.junit || line.settings.keep)
    return usage_failure("--answers, --json, --junit and --keep are options of judge run only");
  return options;
}

}  // namespace

int verify_command(const std::vector<std::string>& arguments) {
  expected<verify_command_line> parsed = parse_options(arguments);
  if (!parsed) return command_failed("verify", parsed.error());
  // Comes before the problem is read, so that asking for help doesn't depend on a readable
  // PROBLEM.
  if (parsed->help) {
    std::cout << usage_text;
    return 0;
  }
  verify_settings settings = parsed->settings;
  expected<problem_limits> read = read_problem_limits(settings.problem);
  if (!read) return command_failed("verify", read.error());
  const problem_limits& limits = *read;
  // The problem's own limit, unless the command line gives one.
  bool limit_given = std::any_of(arguments.begin(), arguments.end(), [](const std::string& a) {
    // Covers both spellings: "--time-limit 3", which arrives as two arguments, and
    // "--time-limit=3", which is one.
    return a == "--time-limit" || a.starts_with("--time-limit=");
  });
  // When neither the problem nor the command line gives a limit, the first parse stands, with the
  // default of judge run's options.
  if (limits.time_limit && !limit_given) {
    // Starts from the full arguments, --files and --allow-lint-faults included, because the second
    // parse replaces the settings as a whole and would otherwise lose them.
    std::vector<std::string> with_limit = arguments;
    // Written as an option, the problem's limit goes through the same reading and checks as one
    // typed by the user, and a value refused there ends the command.
    with_limit.push_back("--time-limit=" + seconds_shown(*limits.time_limit, "%g"));
    expected<verify_command_line> with_limit_parsed = parse_options(with_limit);
    if (!with_limit_parsed) return command_failed("verify", with_limit_parsed.error());
    settings = with_limit_parsed->settings;
  }
  return verify_problem(settings, limits);
}

}  // namespace judge
