/*
 * Searches for an input on which a program's answer is rejected, shrinks it and reports how to see
 * the failure again. Control enters at stress_command, which parses the command line, hands the
 * options to run_stress and turns the outcome into text and an exit status. run_stress lists the
 * test set, checks the programs, picks the sandbox and only then lets stress_run search with
 * several threads and shrink what was found. The workers share a counter that hands out attempt
 * numbers and read the same settings, so those must be complete before the search starts. A
 * failure travels as a stress_failure, filled in by shrinking, then by writing, then printed.
 */
#include "stress.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "command_failure.h"
#include "command_options.h"
#include "judge_test.h"
#include "printable.h"
#include "process.h"
#include "program_paths.h"
#include "run.h"
#include "run_command.h"
#include "scratch.h"
#include "shrinker.h"
#include "test_maker.h"
#include "test_set.h"

namespace judge {
namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

// The size cap of the first round of generated tests. It grows by one per round over all families,
// so small failing tests tend to turn up before large ones.
constexpr int smallest_most_employees = 3;
constexpr int largest_roster = 100;

// What one attempt gave.
struct attempt_result {
  bool judged = false;  // a test was made and judged
  std::string source;
  std::string input, reference;
  // Set together with the input when a test was made. Shrinking works on this parsed form rather
  // than on the bytes, and is skipped when it is empty.
  std::optional<roster_problem> problem;
  test_report report;
};

// Whether report is a failure of the program under test.
bool is_failure(const test_report& report) {
  // A judge_error says nothing about the program, so it neither ends the search nor counts as a
  // find.
  return report.result != verdict::accepted && report.result != verdict::judge_error;
}

// Whether two verdicts are the same rejection.
bool same_way(const test_report& found, const test_report& wanted) {
  // The checker's cause is compared as well as the verdict, so that shrinking cannot drift from
  // one kind of wrong answer to another. The rest of the report, such as its message, may differ.
  return found.result == wanted.result && found.checker_cause == wanted.checker_cause;
}

// The test set of a test set or of a problem directory.
fs::path tests_of(const fs::path& given) {
  // With an error code given, is_directory answers false for a missing path instead of throwing,
  // and the path as given is then used.
  std::error_code failure;
  fs::path secret = given / "data" / "secret";
  return fs::is_directory(secret, failure) ? secret : given;
}

// Holds what the search and the shrinking share: the settings, the tests and the counters. It
// keeps references to the options and the scratch space, so both must outlive it. The settings are
// read by the workers without a lock and must not change once search has begun.
class stress_run {
 public:
  stress_run(const stress_options& options, scratch_space& scratch, std::vector<test_case> tests)
      : options_(options), scratch_(scratch), tests_(std::move(tests)) {
    settings_.program = options.program;
    settings_.checker = options.checker;
    settings_.limits.cpu = seconds_limit(options.time_limit);
    // Wall time is looser than CPU time, so that waiting on a busy machine is not taken for a
    // failure: a limit of 2 s allows 5 s of wall time.
    settings_.limits.wall = seconds_limit(2 * options.time_limit + 1);
    settings_.limits.file_bytes = 64 * mebibyte;
    settings_.stdio = options.stdio;
  }

  // How each attempt runs: choose_sandbox (run.h) adds the sandbox.
  test_settings& settings() { return settings_; }

  // Judges bytes held in memory. The test_case carries only the attempt's number, and the input
  // and reference go in through test_files. The directories must belong to the calling worker
  // alone, since other workers judge at the same time.
  test_report judge_bytes(int attempt, const std::string& input, const std::string& reference,
                          test_directories& directories) {
    test_case test;
    test.number = attempt;
    test_files files{input, reference, std::nullopt};
    return judge_test(test, files, settings_, directories);
  }

  // Gives each solver run a name of its own. The counter is atomic because workers ask at the same
  // moment, and two runs with one name would share a directory.
  fs::path solver_directory() {
    return scratch_.path() / ("solver-" + std::to_string(solver_runs_.fetch_add(1)));
  }

  // Makes and judges the test that belongs to one attempt number. Numbers from 1 to the size of
  // the test set stand for its tests in listed order, and higher ones for generated tests. A
  // result with judged still false means no test could be made, and the search goes on to the next
  // number.
  attempt_result run_attempt(int attempt, test_directories& directories) {
    attempt_result result;
    std::size_t given = tests_.size();
    if (static_cast<std::size_t>(attempt) <= given) {
      const test_case& test = tests_[static_cast<std::size_t>(attempt) - 1];
      if (test.problem_input.empty()) return result;
      expected<std::string> input = read_test_file(test.problem_input);
      if (!input) return result;
      parsed_problem parsed = parse_roster_problem(*input);
      if (!parsed.valid) return result;
      // The input as it is, with the solver's reference, not the test set's:
      // what is judged is the program against the solver.
      expected<made_test> made = reference_for(parsed.problem, options_.solver, solver_directory());
      // The problem is written out again from its parsed form, and a test whose bytes come back
      // different is skipped. Otherwise the program would be judged on an input other than the one
      // the test set holds.
      if (!made || made->input != *input) return result;
      result.source = "the problem input of test " + std::to_string(test.number);
      result.input = made->input;
      result.reference = made->reference;
      result.problem = made->problem;
    } else {
      // With 12 tests in the set, attempt 13 is generated test 1. The families take turns, and the
      // size cap rises after each full round: with 5 families, generated tests 1 to 5 have a cap
      // of 3 employees, and test 6 goes back to the first family with a cap of 4. The cap stops at
      // largest_roster.
      std::size_t generated = static_cast<std::size_t>(attempt) - given;  // from 1
      std::span<const test_family> families = test_families();
      const test_family& family = families[(generated - 1) % families.size()];
      int most = std::min<int>(largest_roster, smallest_most_employees +
                                                   static_cast<int>((generated - 1) / families.size()));
      // The seed comes from the run's seed and the attempt number, not from a generator shared by
      // the threads, so which worker takes the attempt makes no difference. As the number counts
      // the given tests too, adding a test to the set changes what is generated.
      expected<made_test> made =
          make_test(family, derived_seed(options_.seed, static_cast<std::uint64_t>(attempt)), most,
                    options_.solver, solver_directory());
      if (!made) return result;
      result.source = "family " + std::string(family.name);
      result.input = made->input;
      result.reference = made->reference;
      result.problem = made->problem;
    }
    result.report = judge_bytes(attempt, result.input, result.reference, directories);
    result.judged = true;
    return result;
  }

  // Judges attempts from 1 on, jobs at once, until the deadline; the failing
  // attempt of least number, if any.
  std::optional<std::pair<int, attempt_result>> search(clock_type::time_point deadline) {
    // INT_MAX stands for no failure yet, so that no attempt number compares as greater.
    std::atomic<int> next{1}, first_failure{INT_MAX};
    std::mutex lock;
    std::map<int, attempt_result> failures;
    auto work = [&] {
      test_directories directories(scratch_);
      // The deadline and the stop request are looked at only before a number is taken. An attempt
      // under way when time runs out is still finished and still counts.
      while (!stop_requested() && clock_type::now() < deadline) {
        int attempt = next.fetch_add(1);
        // Only numbers above the least known failure are dropped. Numbers are handed out in order,
        // so when attempt 9 fails, attempts 1 to 8 are already taken; a worker busy with 7
        // finishes it, and if 7 fails too it replaces 9. This keeps the result independent of
        // which thread is fastest.
        if (attempt > most_stress_attempts || attempt > first_failure.load()) break;
        attempt_result result = run_attempt(attempt, directories);
        if (result.judged) ++judged_;
        if (!result.judged || !is_failure(result.report)) continue;
        std::lock_guard<std::mutex> hold(lock);
        failures.emplace(attempt, std::move(result));
        // Compared and stored under the lock, so two failures ending together cannot put the
        // larger number over the smaller one. The atomic lets the check at the top of the loop
        // read it without the lock.
        if (attempt < first_failure.load()) first_failure = attempt;
      }
    };
    std::vector<std::thread> workers;
    // The calling thread is a worker too, so one fewer than jobs is started. With one job no
    // thread is created.
    for (unsigned i = 1; i < options_.jobs; ++i) workers.emplace_back(work);
    work();
    for (std::thread& worker : workers) worker.join();
    if (failures.empty()) return std::nullopt;
    // The map is ordered by attempt number, so its first entry is the least failing attempt,
    // whatever order the workers finished in.
    return *failures.begin();
  }

  // Starts from a complete failure made of the attempt as found, then replaces its parts if a
  // smaller test holds up. Leaving early therefore still gives a usable result.
  stress_failure shrink(int attempt, attempt_result found, clock_type::time_point deadline) {
    stress_failure failing;
    failing.attempt = attempt;
    failing.source = found.source;
    failing.first_report = found.report;
    failing.input = found.input;
    failing.reference = found.reference;
    failing.report = found.report;
    if (!found.problem) return failing;
    failing.found = *found.problem;
    failing.problem = *found.problem;
    failing.shrunk = true;
    std::vector<std::unique_ptr<test_directories>> directories;
    // One set of directories per worker, indexed by the worker number that shrink_problem passes
    // to the callback. Candidates judged at once would otherwise overwrite each other's files.
    for (unsigned worker = 0; worker < options_.jobs; ++worker)
      directories.push_back(std::make_unique<test_directories>(scratch_));
    // The candidate's test and verdict when it fails as the one found did.
    auto judge_candidate = [&](const roster_problem& candidate, unsigned worker)
        -> std::optional<std::pair<made_test, test_report>> {
      // Each candidate needs a fresh reference, as a changed problem has a different answer. A
      // candidate the solver gives no reference for counts as not failing, so it is not taken.
      expected<made_test> made = reference_for(candidate, options_.solver, solver_directory());
      if (!made) return std::nullopt;
      test_report report = judge_bytes(attempt, made->input, made->reference, *directories[worker]);
      if (!same_way(report, found.report)) return std::nullopt;
      return std::pair{std::move(*made), std::move(report)};
    };
    shrink_result shrunk = shrink_problem(
        *found.problem,
        [&](const roster_problem& candidate, unsigned worker) {
          return judge_candidate(candidate, worker).has_value();
        },
        [&] { return stop_requested() || clock_type::now() >= deadline; }, options_.jobs);
    // The test kept is the shrunk one judged once more, alone.
    if (shrunk.candidates_taken > 0) {
      // This run supplies the bytes and the report that are kept, because the shrinking callback
      // only hands back yes or no. It also guards against a failure that came from load, such as a
      // time limit passed while other candidates ran.
      if (auto kept = judge_candidate(shrunk.problem, 0)) {
        failing.input = kept->first.input;
        failing.reference = kept->first.reference;
        failing.report = kept->second;
      } else {
        // The input and reference still are those of the attempt found, as they were set at the
        // start, so going back to its problem makes all the parts agree again.
        shrunk.problem = *found.problem;  // it did not fail again: keep the one found
        failing.report = found.report;
      }
    }
    failing.problem = shrunk.problem;
    failing.candidates_tried = shrunk.candidates_tried;
    failing.candidates_taken = shrunk.candidates_taken;
    failing.shrinking_stopped = shrunk.stopped;
    return failing;
  }

  int judged() const { return judged_; }

 private:
  const stress_options& options_;
  scratch_space& scratch_;
  std::vector<test_case> tests_;
  test_settings settings_;
  std::atomic<int> solver_runs_{0};
  // Counts the attempts that gave a test and a verdict. Skipped ones are left out, so it can be
  // lower than the highest number handed out.
  std::atomic<int> judged_{0};
};

// Whether the program, the solver and the checker can be started; why not.
expected<void> find_programs(const stress_options& options) {
  // Needs at least one word in options.program; parse_stress refuses an empty one. Checking here
  // turns a mistyped path into one clear error, rather than a failure in attempt after attempt.
  if (expected<fs::path> program = find_program(options.program[0]); !program)
    return failure{program.error().kind, {}, "cannot start " + describe(program.error())};
  for (const fs::path& needed : {options.solver, options.checker}) {
    if (expected<fs::path> found = find_program(needed.string()); !found) return found.error();
  }
  return {};
}

// The sandbox of the program's runs, chosen as judge run chooses it; the
// warnings go to standard error.
expected<void> choose_stress_sandbox(const stress_options& options,
                                     const scratch_space& scratch, stress_run& run) {
  // Only the fields set here differ from the defaults of run_settings. The choice is written
  // straight into the run's own settings, which is why this must come before the search.
  run_settings as_run;
  as_run.test_set = options.test_set;
  as_run.program = options.program;
  as_run.checker = options.checker;
  as_run.sandbox = options.sandbox;
  as_run.process_limit = options.process_limit;
  std::vector<std::string> warnings;
  expected<void> chosen = choose_sandbox(as_run, scratch, run.settings(), warnings);
  for (const std::string& warning : warnings) std::cerr << warning << '\n';
  return chosen;
}

// Writes the shrunk failing test into --out as a test of its own.
void write_failure(const stress_options& options, stress_failure& failing) {
  // Reports its result through the failure itself: written holds the path on success, and
  // unwritten the reason otherwise. An error here does not undo the find, which is still printed.
  std::string name = stress_test_name(options.seed, failing.attempt);
  std::error_code code;
  fs::create_directories(*options.out, code);
  if (code) {
    failing.unwritten = file_failure(*options.out, "cannot be made", code);
    return;
  }
  if (expected<bool> written = write_test(*options.out, name, failing.input, failing.reference);
      !written) {
    failing.unwritten = written.error();
    return;
  }
  failing.written = (*options.out / (name + ".in")).string();
}

}  // namespace

// Puts the seed in front of the attempt number padded to four digits: seed 1 and attempt 23 give
// 10023. With seed 0 the same attempt gives 00023, and the leading zeros are cut to leave 23.
std::string stress_test_name(std::uint64_t seed, int attempt) {
  std::string digits = std::to_string(attempt);
  // The minimum keeps the unsigned subtraction from wrapping round when the attempt has more than
  // four digits; such a number is simply not padded.
  std::string name = std::to_string(seed) + std::string(4 - std::min<std::size_t>(4, digits.size()), '0') + digits;
  // A name without a seed's digits in front would start with zeros.
  std::size_t first = name.find_first_not_of('0');
  return first == std::string::npos ? "0" : name.substr(first);
}

// Fails only when the search could not be made; finding nothing is a normal outcome without a
// failure. The steps that can fail for a wrong path or sandbox come first, before any time is
// measured.
expected<stress_outcome> run_stress(const stress_options& options) {
  stress_outcome outcome;
  fs::path directory = tests_of(options.test_set);
  expected<test_set_listing> listing = list_test_set(directory, file_faults::left_to_reader);
  if (!listing)
    return failure{listing.error().kind, {}, "test set " + describe(listing.error())};
  if (expected<void> found = find_programs(options); !found) return found.error();
  scratch_space scratch;
  if (expected<void> made = scratch.made(); !made) return made.error();
  stress_run run(options, scratch, listing->tests);
  if (expected<void> chosen = choose_stress_sandbox(options, scratch, run); !chosen)
    return chosen.error();
  auto budget = std::chrono::duration_cast<clock_type::duration>(
      std::chrono::duration<double>(options.seconds));
  clock_type::time_point start = clock_type::now();
  std::optional<std::pair<int, attempt_result>> found = run.search(start + budget);
  outcome.attempts = run.judged();
  outcome.seconds = std::chrono::duration<double>(clock_type::now() - start).count();
  if (found && !stop_requested()) {
    // Shrinking gets a whole new budget counted from now, so a run with 10 seconds may take about
    // 20, plus whatever is still under way at each deadline.
    outcome.failure = run.shrink(found->first, std::move(found->second), clock_type::now() + budget);
  }
  // Read after shrinking, so a signal during either phase marks the run as stopped, and then
  // nothing is written to --out.
  outcome.stopped = stop_requested();
  if (outcome.failure && options.out && !outcome.stopped) write_failure(options, *outcome.failure);
  scratch.remove();
  return outcome;
}

namespace {

// The defaults named in this text are set separately in parse_stress and stress_command_line, so a
// change to one of them has to be made in both places.
constexpr std::string_view help =
    "usage: judge stress TESTSET_OR_PROBLEM [options] -- PROGRAM [ARGUMENTS...]\n"
    "\n"
    "Looks for a test that PROGRAM fails: first the problem inputs of TESTSET (of\n"
    "a problem directory, its data/secret), then generated ones, small first, each\n"
    "with its reference made by the solver, judged with the checker as judge run\n"
    "judges. The first failing attempt is shrunk to a small test that still\n"
    "fails the same way and written into DIR, named by the seed and the\n"
    "attempt (seed 1, attempt 23: 10023.in and 10023.ans).\n"
    "\n"
    "options (a value follows as the next argument or after '='):\n"
    "  --stdio           give the program the problem input on standard input\n"
    "                    and take its standard output as the answer\n"
    "  --seconds N       how long to look, 1 to 86400 (default 10); shrinking\n"
    "                    may take as long again\n"
    "  --seed S          the seed, 0 to 99999 (default 1)\n"
    "  --out DIR         write the shrunk test into DIR (made if missing)\n"
    "  --time-limit T    CPU-time limit of each run of the program (default 2 s)\n"
    "  -j, --jobs N      attempts judged at once (default: the number of cores)\n"
    "  --solver PATH     the solver that makes the references\n"
    "  --checker PATH    the checker\n"
    "  --sandbox MODE    auto (default), on or off: the program's sandbox, as in\n"
    "                    judge run\n"
    "  -h, --help        show this help\n"
    "\n"
    "The same seed finds the same failing test, however many jobs run.\n"
    "exit status: 1 a failing test was found, 0 none within the time, 2 a wrong\n"
    "command line or a search that could not be made, 130 stopped by a signal\n";


// A word of a command line as a shell reads it back.
std::string shell_word(const std::string& word) {
  // Words made only of these characters mean the same to a shell without quotes. An empty word has
  // to be quoted, or it would vanish from the command.
  if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789-_./=:,+@%") == std::string::npos)
    return word;
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote in the word closes the string, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string shell_words(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) line += (line.empty() ? "" : " ") + shell_word(word);
  return line;
}

// Splits at CR LF and indents each line. A last line without an ending is still printed, and a
// final CR LF adds no empty line, since the position then reaches the end of the bytes. A lone CR
// or LF stays inside its line and goes through printable.
void print_problem(std::ostream& out, const std::string& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    out << "  " << printable(std::string_view(bytes).substr(at, end - at)) << '\n';
    at = end + 2;
  }
}

std::string verdict_line(const test_report& report) {
  return std::string(verdict_name(report.result)) + ": " + message_with_error_line(report);
}

// What the command line asks for: the search, and --time-limit as given,
// for the command that reproduces a failure.
struct stress_command_line {
  stress_options options;
  // Kept as text so that the printed command repeats what the user typed. The default must stay
  // the same as the one report_failure compares with.
  std::string time_text = "2";
  bool help = false;  // --help or -h: nothing else was looked at
};

// Reads the command line.
expected<stress_command_line> parse_stress(const std::vector<std::string>& arguments) {
  // Collects every option as text first and converts afterwards, so the last use of an option can
  // win and the checks run in one fixed order.
  stress_command_line line;
  stress_options& options = line.options;
  std::string& time_text = line.time_text;
  option_reader reader(arguments);
  std::string seconds_text = "10", seed_text = "1", out_text, jobs_text, solver_text,
              checker_text, sandbox_text = "auto";
  std::vector<std::string> positional;
  bool stdio = false;
  // A reader in a failed state ends the loop, and the error is returned just after it.
  while (reader.more() && reader.status()) {
    if (reader.flag("--help") || reader.flag("-h")) {
      line.help = true;
      return line;
    }
    // Each call to value both tests for its option and stores the text, so the long condition does
    // the work and its branch is empty. What no option matches is taken as a positional argument.
    if (reader.flag("--stdio")) {
      stdio = true;
    } else if (reader.value("--seconds", seconds_text) || reader.value("--seed", seed_text) ||
               reader.value("--out", out_text) || reader.value("--time-limit", time_text) ||
               reader.value("--jobs", jobs_text) || reader.value("-j", jobs_text) ||
               reader.value("--solver", solver_text) || reader.value("--checker", checker_text) ||
               reader.value("--sandbox", sandbox_text)) {
    } else {
      std::string argument = reader.next();
      // A single dash is let through as a positional argument; anything else that starts with a
      // dash is an unknown option, not a path.
      if (argument.starts_with("-") && argument != "-")
        return usage_failure("unknown option " + argument);
      positional.push_back(argument);
    }
  }
  if (expected<void> read = reader.status(); !read) return read.error();
  if (positional.size() != 1)
    return usage_failure(positional.empty() ? "no test set given"
                                          : "unexpected argument '" + positional[1] +
                                                "' (the program comes after --)");
  options.test_set = positional.front();
  options.program = reader.program();
  if (options.program.empty()) return usage_failure("no program given after --");
  options.stdio = stdio;
  expected<std::uint64_t> seconds = whole_number("--seconds", seconds_text, 1, 86400);
  if (!seconds) return seconds.error();
  options.seconds = static_cast<double>(*seconds);
  expected<std::uint64_t> seed = whole_number("--seed", seed_text, 0, most_stress_seed);
  if (!seed) return seed.error();
  options.seed = *seed;
  // An empty text means the option was not given, so an empty value for --out counts as no
  // directory.
  if (!out_text.empty()) options.out = out_text;
  // The limits are read as judge run reads them.
  std::vector<std::string> run_arguments{"x", "--time-limit", time_text, "--sandbox", sandbox_text};
  // Left out when not given, so that the default number of jobs is the one parse_run_options
  // chooses.
  if (!jobs_text.empty()) run_arguments.insert(run_arguments.end(), {"-j", jobs_text});
  run_arguments.insert(run_arguments.end(), {"--", "x"});
  expected<run_command_line> limits = parse_run_options(run_arguments);
  if (!limits) return limits.error();
  options.time_limit = limits->settings.time_limit;
  options.jobs = limits->settings.jobs;
  options.sandbox = limits->settings.sandbox;
  options.process_limit = limits->settings.process_limit;
  options.solver = solver_text.empty() ? default_solver_path() : fs::path(solver_text);
  options.checker = checker_text.empty() ? default_checker_path() : fs::path(checker_text);

  return line;
}

// Prints a failure found: the first verdict, the shrunk input, its verdict
// and the commands that reproduce it.
void report_failure(const stress_options& options, const stress_failure& failing,
                    const std::string& time_text) {
  // Prints the verdict of the attempt as found; the verdict after the input below belongs to the
  // test that was kept. The two can differ in their messages, though not in the kind of failure.
  std::cout << "judge stress: attempt " << failing.attempt << " (" << failing.source << ", seed "
            << options.seed << ") fails: " << verdict_line(failing.first_report) << '\n';
  if (failing.shrunk) {
    std::cout << "shrunk from " << counted(failing.found.roster.size(), "employee") << " and "
              << counted(failing.found.pairs.size(), "pair") << " to "
              << counted(failing.problem.roster.size(), "employee") << " and "
              << counted(failing.problem.pairs.size(), "pair") << " ("
              << counted(static_cast<std::size_t>(failing.candidates_tried), "candidate")
              << " tried, " << failing.candidates_taken << " taken"
              << (failing.shrinking_stopped ? "; stopped at the time limit, a smaller one may exist"
                                            : "")
              << "):\n";
  } else {
    std::cout << "not shrunk: the test is not in the problem input's layout:\n";
  }
  print_problem(std::cout, failing.input);
  std::cout << "verdict: " << verdict_line(failing.report) << '\n';
  std::vector<std::string> program_words = options.program;
  // Three cases: the test was written, writing it failed, or no --out was given. Only the first
  // has a file that judge run can be pointed at; the command with the seed is printed in all
  // three.
  if (!failing.written.empty()) {
    std::cout << "written: " << failing.written << " and its .ans\n";
    std::vector<std::string> rerun{"judge", "run", options.out->string()};
    if (options.stdio) rerun.push_back("--stdio");
    if (options.sandbox == sandbox_mode::off) rerun.insert(rerun.end(), {"--sandbox", "off"});
    rerun.push_back("--");
    rerun.insert(rerun.end(), program_words.begin(), program_words.end());
    std::cout << "reproduce: " << shell_words(rerun) << '\n';
  } else if (failing.unwritten) {
    std::cerr << "judge stress: not written: " << describe(*failing.unwritten) << '\n';
  } else {
    std::cout << "not written: give --out DIR to keep it\n";
  }
  std::vector<std::string> again{"judge", "stress", options.test_set.string(), "--seed",
                                 std::to_string(options.seed)};
  if (options.stdio) again.push_back("--stdio");
  // Compared as text, so 2.0 is repeated although it equals the default.
  if (time_text != "2") again.insert(again.end(), {"--time-limit", time_text});
  if (options.sandbox == sandbox_mode::off) again.insert(again.end(), {"--sandbox", "off"});
  again.push_back("--");
  again.insert(again.end(), program_words.begin(), program_words.end());
  // Both labels have the same width, so the two commands line up when a judge run command was
  // printed above.
  std::cout << (failing.written.empty() ? "reproduce: " : "       or: ") << shell_words(again) << '\n';
}

}  // namespace

int stress_command(const std::vector<std::string>& arguments) {
  expected<stress_command_line> parsed = parse_stress(arguments);
  if (!parsed) return command_failed("stress", parsed.error());
  if (parsed->help) {
    std::cout << help;
    return 0;
  }
  const stress_options& options = parsed->options;
  const std::string& time_text = parsed->time_text;
  expected<stress_outcome> searched = run_stress(options);
  if (!searched) return command_failed("stress", searched.error());
  const stress_outcome& outcome = *searched;
  // Checked before the failure, so a run that was interrupted while shrinking ends with 130 even
  // though a failing attempt was found.
  if (outcome.stopped) {
    std::cerr << "judge stress: stopped\n";
    return 130;
  }
  if (!outcome.failure) {
    std::cout << "judge stress: no failing test in "
              << counted(static_cast<std::size_t>(outcome.attempts), "attempt") << " (seed "
              << options.seed << ", " << std::fixed << std::setprecision(1) << outcome.seconds
              << " s" << (outcome.attempts >= most_stress_attempts ? ", the most one seed names" : "")
              << ")\n";
    return 0;
  }
  report_failure(options, *outcome.failure, time_text);
  return 1;
}

}  // namespace judge
