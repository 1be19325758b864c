// `judge verify` as organisers run it: the real judge binary, the real
// checker and real submissions, on the bundled problem and on small problems
// made in scratch directories.
#include "verify.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "scratch_directory.h"
#include "task_fixtures.h"

namespace {

namespace fs = std::filesystem;
using testing_support::scratch_directory;
using namespace task_fixtures;

const fs::path bundled_problem = fs::path(EXAMPLES_DIRECTORY) / "problem";

struct verify_result {
  int exit_status = -1;
  std::string output;
  std::string errors;
  std::map<std::string, std::string> got;  // the verdict got by each submission of the table
  std::string last_line;
};

// Runs judge verify from scratch with these arguments. A short time limit
// keeps the submissions that spin from taking long.
verify_result verify(const scratch_directory& scratch, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "verify");
  testing_support::run_surroundings surroundings;
  surroundings.capture_standard_error = true;
  testing_support::program_result run =
      testing_support::run_program(JUDGE_BINARY, arguments, scratch.path(), surroundings);
  verify_result result;
  result.exit_status = run.exit_status;
  result.output = run.standard_output;
  result.errors = run.standard_error;
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string label, expected, got;
    if (fields >> label >> expected >> got && label.find('/') != std::string::npos)
      result.got[label] = got;
    result.last_line = line;
  }
  return result;
}

// A problem of two tests, both the worked example, in scratch/name.
fs::path make_problem(const scratch_directory& scratch, const std::string& name = "problem") {
  fs::path problem = scratch.path() / name;
  fs::create_directories(problem / "data" / "secret");
  for (const char* test : {"1", "2"}) {
    scratch.write(name + "/data/secret/" + test + ".in", worked_example);
    scratch.write(name + "/data/secret/" + test + ".ans",
                  answer({"Ash 10", "Cedar 25", "Fir 30"}, "65"));
  }
  return problem;
}

// Places a submission file; scripts are made executable.
void add_submission(const scratch_directory& scratch, const std::string& path,
                    const std::string& text, bool executable = true) {
  fs::create_directories((scratch.path() / path).parent_path());
  scratch.write(path, text);
  if (executable)
    fs::permissions(scratch.path() / path, fs::perms::owner_exec, fs::perm_options::add);
}

// Shell text that writes the accepted answer to the worked example.
const std::string writes_the_answer =
    "printf '3\\r\\nAsh 10\\r\\nCedar 25\\r\\nFir 30\\r\\n65\\r\\n' > korlane.out\n";
const std::string writes_a_conflict =
    "printf '3\\r\\nAsh 10\\r\\nBirch 25\\r\\nCedar 25\\r\\n60\\r\\n' > korlane.out\n";
const std::string spins = "while :; do :; done\n";
// A test number the script can tell: the harness passes none, so the script
// counts its own runs in a file beside the problem.
std::string on_test(const std::string& counter, const std::string& first,
                    const std::string& second) {
  return "#!/bin/sh\nif mkdir '" + counter + "' 2>/dev/null; then\n" + first + "else\n" + second +
         "fi\n";
}

TEST(Verify, TheBundledProblemPasses) {
  scratch_directory scratch;
  verify_result result = verify(scratch, {bundled_problem.string(), "--time-limit", "0.5"});
  EXPECT_EQ(result.exit_status, 0) << result.output << result.errors;
  std::map<std::string, std::string> expected = {
      {"accepted/greedy.cpp", "AC"},
      {"accepted/greedy.py", "AC"},
      {"wrong_answer/ignores_conflicts.c", "WA"},
      {"time_limit_exceeded/spins.sh", "TLE"},
      {"run_time_error/reads_past_the_roster.py", "RTE"},
  };
  EXPECT_EQ(result.got, expected) << result.output;
  EXPECT_NE(result.output.find("proposed time limit: "), std::string::npos) << result.output;
  EXPECT_EQ(result.last_line, "5 submissions: each got its expected verdict");
}

std::string bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bundled references are the solver's answers in the checker's layout,
// so that the accepted submissions solve the task the solver solves.
TEST(Verify, TheBundledReferencesAreWhatJudgeReferenceMakes) {
  scratch_directory scratch;
  for (const char* set : {"sample", "secret"}) {
    SCOPED_TRACE(set);
    fs::path data = bundled_problem / "data" / set;
    fs::path made = scratch.path() / set;
    testing_support::program_result run = testing_support::run_program(
        JUDGE_BINARY, {"reference", data.string(), "--out", made.string()}, scratch.path());
    ASSERT_EQ(run.exit_status, 0) << run.standard_output;
    for (const auto& entry : fs::directory_iterator(data)) {
      if (entry.path().extension() != ".ans") continue;
      SCOPED_TRACE(entry.path().filename().string());
      EXPECT_EQ(bytes_of(made / entry.path().filename()), bytes_of(entry.path()));
    }
  }
}

TEST(Verify, AWrongSubmissionUnderAcceptedFailsNamingIt) {
  scratch_directory scratch;
  fs::path problem = scratch.path() / "problem";
  fs::copy(bundled_problem, problem, fs::copy_options::recursive);
  fs::rename(problem / "submissions/wrong_answer/ignores_conflicts.c",
             problem / "submissions/accepted/ignores_conflicts.c");
  verify_result result = verify(scratch, {problem.string(), "--time-limit=0.5"});
  EXPECT_EQ(result.exit_status, 1) << result.output << result.errors;
  EXPECT_EQ(result.got["accepted/ignores_conflicts.c"], "WA");
  std::size_t row = result.output.find("\naccepted/ignores_conflicts.c ");
  ASSERT_NE(row, std::string::npos) << result.output;
  EXPECT_NE(
      result.output.substr(row, result.output.find('\n', row + 1) - row).find("NOT AS EXPECTED"),
      std::string::npos)
      << result.output;
  EXPECT_EQ(result.last_line,
            "5 submissions: 1 did not get the expected verdict: accepted/ignores_conflicts.c (WA)");
}

// The verdict of a submission is that of its first test not AC, and each
// directory accepts the verdicts documented for it.
TEST(Verify, TheVerdictIsThatOfTheFirstTestNotAccepted) {
  scratch_directory scratch;
  fs::path problem = make_problem(scratch);
  std::string counter = (scratch.path() / "ran-").string();
  struct submission_row {
    std::string path;
    std::string script;
    std::string got;
  };
  std::vector<submission_row> rows = {
      {"accepted/both.sh", "#!/bin/sh\n" + writes_the_answer, "AC"},
      {"wrong_answer/conflict_then_spins.sh", on_test(counter + "1", writes_a_conflict, spins),
       "WA"},
      {"wrong_answer/malformed_number.sh", "#!/bin/sh\nprintf '3x\\r\\n' > korlane.out\n", "PE"},
      {"wrong_answer/no_answer_file.sh", "#!/bin/sh\n", "PE"},
      {"time_limit_exceeded/spins_then_conflict.sh",
       on_test(counter + "2", spins, writes_a_conflict), "TLE"},
      {"run_time_error/accepted_then_exit_3.sh",
       on_test(counter + "3", writes_the_answer, "exit 3\n"), "RTE"},
  };
  for (const submission_row& row : rows)
    add_submission(scratch, "problem/submissions/" + row.path, row.script);

  // The submissions count their runs in a file outside their box.
  verify_result result = verify(
      scratch, {problem.string(), "--time-limit", "0.3", "-j", "1", "--sandbox", "off"});
  EXPECT_EQ(result.exit_status, 0) << result.output << result.errors;
  for (const submission_row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(result.got[row.path], row.got) << result.output;
  }
}

// With --stdio the submissions read the problem input on standard input and
// write the answer to standard output, as today's judges run them.
TEST(Verify, StdioRunsSubmissionsOnTheirStandardStreams) {
  scratch_directory scratch;
  fs::path problem = make_problem(scratch);
  std::string answer_text = writes_the_answer.substr(0, writes_the_answer.find(" > korlane.out"));
  add_submission(scratch, "problem/submissions/accepted/stdio.sh",
                 "#!/bin/sh\ngrep -q '^Oak 40' || exit 3\n" + answer_text + "\n");
  add_submission(scratch, "problem/submissions/wrong_answer/files.sh",
                 "#!/bin/sh\n" + writes_the_answer);
  verify_result result = verify(scratch, {problem.string(), "--stdio"});
  EXPECT_EQ(result.exit_status, 0) << result.output << result.errors;
  EXPECT_EQ(result.got["accepted/stdio.sh"], "AC") << result.output;
  // Nothing on standard output is an empty answer: count 0.
  EXPECT_EQ(result.got["wrong_answer/files.sh"], "WA") << result.output;
}

TEST(Verify, ASubmissionThatCannotRunIsACompileError) {
  scratch_directory scratch;
  fs::path problem = make_problem(scratch);
  add_submission(scratch, "problem/submissions/accepted/fine.sh",
                 "#!/bin/sh\n" + writes_the_answer);
  add_submission(scratch, "problem/submissions/accepted/broken.cpp", "int main() { return x; }\n",
                 false);
  add_submission(scratch, "problem/submissions/accepted/notes.txt", "not a program\n", false);
  verify_result result = verify(scratch, {problem.string()});
  EXPECT_EQ(result.exit_status, 1) << result.output << result.errors;
  EXPECT_EQ(result.got["accepted/broken.cpp"], "CE");
  EXPECT_EQ(result.got["accepted/notes.txt"], "CE");
  EXPECT_EQ(result.got["accepted/fine.sh"], "AC");
  EXPECT_NE(result.output.find("does not compile: "), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("neither executable nor a .c, .cpp, .cc or .py source"),
            std::string::npos)
      << result.output;
}

TEST(Verify, AProblemThatCannotBeVerifiedExitsWith2) {
  scratch_directory scratch;
  fs::path problem = make_problem(scratch);
  fs::path no_submissions = make_problem(scratch, "bare");
  add_submission(scratch, "problem/submissions/accepted/fine.sh",
                 "#!/bin/sh\n" + writes_the_answer);
  fs::path odd_folder = make_problem(scratch, "odd");
  add_submission(scratch, "odd/submissions/accepted/fine.sh", "#!/bin/sh\n" + writes_the_answer);
  add_submission(scratch, "odd/submissions/slow/fine.sh", "#!/bin/sh\n" + writes_the_answer);
  fs::path no_tests = scratch.path() / "no-tests";
  fs::create_directories(no_tests / "data" / "secret");
  add_submission(scratch, "no-tests/submissions/accepted/fine.sh",
                 "#!/bin/sh\n" + writes_the_answer);

  struct failure_row {
    std::string name;
    std::vector<std::string> arguments;
    std::string error;
  };
  for (const failure_row& row : std::vector<failure_row>{
           {"no problem given",
            {},
            "judge verify: no problem directory given (see judge verify --help)\n"},
           {"an unknown option",
            {problem.string(), "--fast"},
            "judge verify: unknown option --fast (see judge verify --help)\n"},
           {"a time limit that is no number",
            {problem.string(), "--time-limit", "soon"},
            "judge verify: --time-limit needs a time in seconds (2, 1.5s, 250ms), not 'soon' (see "
            "judge verify --help)\n"},
           {"a program after --", {problem.string(), "--", "./solution"},
            "judge verify: judge verify takes no program: the submissions are the programs (see "
            "judge verify --help)\n"},
           {"an option of judge run alone", {problem.string(), "--json", "report.json"},
            "judge verify: --answers, --json, --junit and --keep are options of judge run only "
            "(see judge verify --help)\n"},
           {"no tests",
            {no_tests.string()},
            "judge verify: " + (no_tests / "data" / "secret").string() +
                ": no tests (<n>.in with <n>.ans)\n"},
           {"no submissions",
            {no_submissions.string()},
            "judge verify: " + (no_submissions / "submissions").string() + ": no such directory\n"},
           {"no checker", {problem.string(), "--checker", "/nonexistent/checker"}, ""},
           {"a folder of no verdict", {odd_folder.string()},
            "judge verify: " + (odd_folder / "submissions" / "slow").string() +
                ": submissions/ may hold only the folders accepted, wrong_answer, "
                "time_limit_exceeded and run_time_error\n"},
       }) {
    SCOPED_TRACE(row.name);
    verify_result result = verify(scratch, row.arguments);
    EXPECT_EQ(result.exit_status, 2) << result.output;
    if (!row.error.empty()) {
      EXPECT_EQ(result.errors, row.error);
    }
  }
}

TEST(Verify, HelpExplainsTheLayoutAndExitsWith0) {
  scratch_directory scratch;
  verify_result result = verify(scratch, {"--help"});
  EXPECT_EQ(result.exit_status, 0);
  for (const char* part : {"data/secret", "submissions/accepted", "g++ -O2 -std=c++20", "python3",
                           "--time-limit", "proposed time limit"})
    EXPECT_NE(result.output.find(part), std::string::npos) << part;
}

TEST(Verify, ProposedTimeLimitIsTwiceTheSlowestRoundedUpToATenth) {
  struct limit_row {
    double slowest;
    long tenths;
  };
  for (const limit_row& row : std::vector<limit_row>{{0, 1},
                                                     {0.001, 1},
                                                     {0.05, 1},
                                                     {0.051, 2},
                                                     {0.3, 6},
                                                     {0.349, 7},
                                                     {1.25, 25},
                                                     {1.251, 26}}) {
    SCOPED_TRACE(row.slowest);
    EXPECT_EQ(judge::proposed_time_limit_tenths(row.slowest), row.tenths);
  }
}

}  // namespace
