// `judge run` as organisers run it: the real judge binary and the real
// checker over test sets in scratch directories.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "judge_command.h"
#include "program_run.h"
#include "report_formats.h"
#include "process_gone.h"
#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ends_soon;
using testing_support::json_reader;
using testing_support::well_formed_xml;
using testing_support::scratch_directory;

const fs::path example_set = fs::path(EXAMPLES_DIRECTORY) / "testset";
const fs::path example_answers = fs::path(EXAMPLES_DIRECTORY) / "testset-answers";

using judge_result = testing_support::judge_outcome;

// judge run with arguments, through the one driver of judge's tests.
judge_result run_judge(const scratch_directory& scratch, const std::vector<std::string>& arguments) {
  // The subcommand goes in front here, so callers pass just what follows `judge run` on the
  // command line. A test that needs an interrupt or its output in a file calls
  // testing_support::run_judge itself and has to write "run" as its first argument.
  std::vector<std::string> command{"run"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return testing_support::run_judge(scratch.path(), {command});
}

// Turns a list of verdicts into the rows expected of tests named 1, 2, 3 and so on:
// numbered({"AC", "PE"}) is {{1, "AC"}, {2, "PE"}}. It fits sets of up to nine tests, since judge
// orders tests by name and would put "10" before "2".
std::vector<std::pair<int, std::string>> numbered(const std::vector<std::string>& verdicts) {
  std::vector<std::pair<int, std::string>> rows;
  for (std::size_t i = 0; i < verdicts.size(); ++i) rows.emplace_back(i + 1, verdicts[i]);
  return rows;
}

// Every file of a directory with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& directory) {
  // Keys are paths relative to the directory and the map is ordered, so comparing two snapshots
  // shows an added, removed or changed file, whatever order the iterator visits them in.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().lexically_relative(directory).string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

// The line of output that starts with the row of test number, for messages.
std::string row_text(const judge_result& result, int number) {
  // Reading an int skips leading blanks, so right-aligned numbers are found, and lines such as the
  // table header fail to parse and are passed over. The first match wins. This matters because the
  // summary "5 tests: ..." starts with a number too: row 5 of a five-test set is found because its
  // row is printed before the summary.
  std::istringstream lines(result.standard_output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    int found;
    if (fields >> found && found == number) return line;
  }
  return "";
}

// A program under test that answers every test of the example set
// correctly: it copies the reference of the test whose input it was given.
std::string correct_program(const char* input_name, const char* answer_name) {
  // The program does not know which test it is given, so it compares its input with the five
  // example inputs and copies the matching reference. The closing ":" sets the exit status to 0.
  // Without it the loop would end with the status of its last cmp: on test 2 the comparison with
  // 5.in fails, and the correct answer would count as a runtime error. Adding an example test
  // means extending the list of numbers here.
  return "for n in 1 2 3 4 5; do cmp -s " + std::string(input_name) + " \"" +
         example_set.string() + "/$n.in\" && cp \"" + example_set.string() + "/$n.ans\" " +
         answer_name + "; done; :";
}

TEST(JudgeRun, TheSolverIsRejectedOnEveryExampleTest) {
  scratch_directory scratch;
  fs::copy(example_set, scratch.path() / "set");
  // Taken before the run and compared after it, since judging must leave the test set itself
  // untouched. The set is a copy in the scratch directory, so a run that did write there would not
  // alter the shared examples.
  std::map<std::string, std::string> before = snapshot(scratch.path() / "set");
  judge_result result = run_judge(scratch, {"set", "--", SOLVER_BINARY});
  // These tests rely on four exit statuses: 0 when the tests are all accepted, 1 when the run
  // finished with some test not accepted, 2 when the command line, the test set or a report file
  // is at fault, and 130 when the run was stopped.
  EXPECT_EQ(result.exit_status, 1) << result.standard_output << result.standard_error;
  EXPECT_EQ(result.rows, numbered({"WA", "WA", "WA", "WA", "WA"})) << result.standard_output;
  EXPECT_NE(result.standard_output.find("\n5 tests: 5 WA\n"), std::string::npos) << result.standard_output;
  EXPECT_EQ(result.standard_output.find('\r'), std::string::npos) << "no progress line off a terminal";
  EXPECT_EQ(snapshot(scratch.path() / "set"), before);
  EXPECT_FALSE(result.scratch_left);
}

TEST(JudgeRun, BundledAnswersGiveAcceptedWrongAndPresentationVerdicts) {
  scratch_directory scratch;
  // With --answers there is no "--" and no program: judge checks answer files that already exist.
  // The bundled ones are picked to give three different verdicts, so this one run covers the
  // summary line with mixed counts as well as the messages of the rows.
  judge_result result =
      run_judge(scratch, {example_set.string(), "--answers", example_answers.string()});
  EXPECT_EQ(result.exit_status, 1) << result.standard_error;
  EXPECT_EQ(result.rows, numbered({"AC", "PE", "WA", "WA", "AC"})) << result.standard_output;
  EXPECT_NE(row_text(result, 2).find("Runtime error 106"), std::string::npos) << result.standard_output;
  EXPECT_NE(row_text(result, 3).find("conflict lines: 1 2"), std::string::npos);
  EXPECT_NE(result.standard_output.find("5 tests: 2 AC, 2 WA, 1 PE"), std::string::npos) << result.standard_output;
}

TEST(JudgeRun, ACorrectProgramIsAcceptedUnderEitherLetterCase) {
  // The answer is looked for under a lower-case and an upper-case name, and the input is offered
  // under both. Each pass uses one spelling throughout, so a name that judge failed to support
  // would turn the whole row of verdicts. std::pair takes its arguments by value here, so both
  // elements have the type std::pair<const char*, const char*> although the literals differ in
  // length.
  for (auto [input, answer] : {std::pair{"korlane.in", "korlane.out"},
                               std::pair{"KORLANE.IN", "KORLANE.OUT"}}) {
    SCOPED_TRACE(answer);
    scratch_directory scratch;
    judge_result result =
        run_judge(scratch, {example_set.string(), "--sandbox", "off", "--", "sh", "-c",
                            correct_program(input, answer)});
    EXPECT_EQ(result.exit_status, 0) << result.standard_output << result.standard_error;
    EXPECT_EQ(result.rows, numbered({"AC", "AC", "AC", "AC", "AC"})) << result.standard_output;
    EXPECT_NE(result.standard_output.find("\n5 tests: all AC\n"), std::string::npos) << result.standard_output;
  }
}

TEST(JudgeRun, EachMisbehaviourOfTheProgramGetsItsVerdict) {
  scratch_directory sets;
  fs::create_directory(sets.path() / "one");
  // Example 2 becomes the single test 1, so a run gives one row and its exit status depends on
  // that one verdict.
  fs::copy(example_set / "2.in", sets.path() / "one" / "1.in");
  fs::copy(example_set / "2.ans", sets.path() / "one" / "1.ans");
  // The backslashes are doubled so that the shell's printf, not the C++ compiler, turns \r and \n
  // into line ends. This is the right answer to the copied test, which the last row of the table
  // needs for its AC.
  const std::string answer = "printf '1\\r\\nSolo 50\\r\\n50\\r\\n' > korlane.out";
  // Kept in `sets` rather than in the scratch directory of a row, because that one is removed at
  // the end of its pass while this file is read after the loop.
  const std::string pid_file = (sets.path() / "left-behind").string();
  struct row {
    const char* name;
    std::vector<std::string> program;
    std::vector<std::string> options;
    const char* verdict;
    const char* message;
  };
  // The rows are built so that one limit at a time can end the program. `sleep 30` uses almost no
  // CPU time, so the wall-clock limit has to stop it. The endless loop does nothing but use CPU
  // time and gets no --wall-limit option, so the CPU limit of 0.5 s has to. In the flooding row,
  // exec replaces the shell, which makes `yes` the very process judge started. "writes nothing"
  // and "writes an empty answer" differ on purpose: no file is PE, an empty file is WA.
  const std::vector<row> rows = {
      {"writes nothing", {"true"}, {}, "PE", "no answer file written"},
      {"writes an empty answer", {"sh", "-c", ": > korlane.out"}, {}, "WA", "count: the answer"},
      {"never ends", {"sleep", "30"}, {"--wall-limit", "0.5"}, "TLE", "wall-clock limit of 0.5 s"},
      {"spins", {"sh", "-c", "while :; do :; done"}, {}, "TLE", "CPU-time limit of 0.5 s"},
      {"floods its standard output", {"yes"}, {"--wall-limit", "0.5"}, "TLE", "wall-clock"},
      {"floods its answer file", {"sh", "-c", "exec yes > korlane.out"}, {"--output-limit", "1"},
       "RTE", "wrote a file beyond the output limit of 1 MiB"},
      {"crashes", {"sh", "-c", "kill -SEGV $$"}, {}, "RTE", "killed by signal 11 (SEGV)"},
      {"exits non-zero", {"sh", "-c", "echo broken >&2; exit 3"}, {}, "RTE",
       "exit status 3; stderr: broken"},
      {"exhausts its memory", {"sh", "-c", "a=x; while :; do a=$a$a; done"},
       {"--memory-limit", "64"}, "MLE", "out of memory under the limit of 64 MiB"},
      {"forks and leaves a child", {"sh", "-c", "sleep 30 & echo $! > " + pid_file + "; " + answer},
       {"--sandbox", "off"}, "AC", "accepted"},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    scratch_directory scratch;
    // The common time limit comes first and the options of the row follow, all before "--",
    // because what comes after "--" is the program and its own arguments.
    std::vector<std::string> arguments{(sets.path() / "one").string(), "--time-limit", "0.5"};
    arguments.insert(arguments.end(), test.options.begin(), test.options.end());
    arguments.push_back("--");
    arguments.insert(arguments.end(), test.program.begin(), test.program.end());
    auto started = std::chrono::steady_clock::now();
    judge_result result = run_judge(scratch, arguments);
    // The bound is shorter than the `sleep 30` used by two rows. A judge that waited for the
    // sleeping program, or for the child left behind, to end by itself would take at least 30 s
    // and fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(result.exit_status, std::string(test.verdict) == "AC" ? 0 : 1) << result.standard_error;
    EXPECT_EQ(result.rows, numbered({test.verdict})) << result.standard_output;
    EXPECT_NE(row_text(result, 1).find(test.message), std::string::npos) << result.standard_output;
    EXPECT_FALSE(result.scratch_left);
  }
  std::ifstream pid_in(pid_file);
  int left_behind = 0;
  // ASSERT, not EXPECT: if the file is missing or holds no number, left_behind is still 0, which
  // is not the process id of any child, and ends_soon must not be asked about it.
  ASSERT_TRUE(pid_in >> left_behind);
  EXPECT_TRUE(ends_soon(left_behind)) << "the forked child " << left_behind << " outlived the run";
}

TEST(JudgeRun, AStoppedRunEndsItsProgramsRemovesItsScratchAndReportsWhatItJudged) {
  // judge gets SIGTERM once a program has started.
  scratch_directory scratch;
  // This file has two uses. Its first write tells the driver that a program is running and the
  // signal can be sent, and its lines are the process ids checked at the end. The path is absolute
  // because each program runs in a directory of its own.
  const std::string pids = (scratch.path() / "pids").string();
  // The five example tests run two at a time and each sleeps for 30 s, so the signal finds some
  // tests running and others not yet started. `exec` makes sleep take over the process id that the
  // shell wrote with `$$`; without it the id checked below would be that of a shell, and a sleep
  // that lived on would go unseen.
  testing_support::judge_outcome run = testing_support::run_judge(
      scratch.path(),
      {.arguments = {"run", example_set.string(), "-j", "2", "--time-limit", "20", "--sandbox",
                     "off", "--json", "report.json", "--junit", "report.xml", "--", "sh", "-c",
                     "echo $$ >> " + pids + "; exec sleep 30"},
       .interrupt = testing_support::judge_interrupt{.signal = SIGTERM, .once_written = pids}});
  // A stopped run has its own status. SIGTERM is signal 15, so a shell would report a process
  // killed by it as 128 + 15 = 143; 130 shows that judge handled the signal and ended in order,
  // with its cleanup done and its reports written.
  EXPECT_EQ(run.exit_status, 130);
  EXPECT_NE(run.standard_error.find("judge run: stopped"), std::string::npos) << run.standard_error;
  // fs::is_empty throws on a path that does not exist, so this holds only if the folder is there
  // and has nothing in it.
  EXPECT_TRUE(fs::is_empty(scratch.path() / "tmp"));
  // The reports are written: the tests judge stopped are not judged, never
  // the program's RTE.
  std::string json = scratch.read("report.json").value_or("");
  EXPECT_TRUE(json_reader(json).well_formed()) << json;
  EXPECT_NE(json.find("\"verdict\": \"not judged\""), std::string::npos) << json;
  // The programs die because judge kills them. That death must not be mistaken for a crash of the
  // program, which would give the RTE verdict seen for a program that kills itself.
  EXPECT_EQ(json.find("\"verdict\": \"RTE\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"all_accepted\": false"), std::string::npos) << json;
  std::string junit = scratch.read("report.xml").value_or("");
  EXPECT_TRUE(well_formed_xml(junit)) << junit;
  EXPECT_NE(junit.find("<skipped message=\"not judged: the run was stopped\"/>"),
            std::string::npos)
      << junit;
  // The shells append one id per line, so the loop covers however many programs had started before
  // the signal took effect.
  std::ifstream pid_in(pids);
  for (int pid; pid_in >> pid;) {
    EXPECT_TRUE(ends_soon(pid)) << "program " << pid << " outlived the run";
  }
}

TEST(JudgeRun, BadTestSetsAndCommandLinesAreNamed) {
  scratch_directory sets;
  fs::create_directories(sets.path() / "empty");
  // Test 1 has no reference answer, test 3 has no input, and test 2 is a proper pair. This set is
  // used after the loop, as its faults belong to single tests and do not stop the run.
  fs::create_directories(sets.path() / "unpaired");
  fs::copy(example_set / "1.in", sets.path() / "unpaired" / "1.in");
  fs::copy(example_set / "2.in", sets.path() / "unpaired" / "2.in");
  fs::copy(example_set / "2.ans", sets.path() / "unpaired" / "2.ans");
  fs::copy(example_set / "3.ans", sets.path() / "unpaired" / "3.ans");
  const std::string missing = (sets.path() / "missing").string();
  const std::string empty = (sets.path() / "empty").string();
  struct row {
    const char* name;
    std::vector<std::string> arguments;
    int exit_status;
    const char* error;
  };
  // The empty directory serves three rows with different errors. It is reported as holding no
  // tests only when the command line is otherwise right; a missing program, or a program together
  // with --answers, is reported first. A check of the arguments therefore has to stay ahead of the
  // listing of the test set.
  const std::vector<row> rows = {
      {"missing test set", {missing, "--", "true"}, 2, "no such directory"},
      {"empty test set", {empty, "--", "true"}, 2, "holds no tests"},
      {"no program", {empty}, 2, "no program given"},
      {"program and answers", {empty, "--answers", empty, "--", "true"}, 2, "not both"},
      {"missing answer directory", {example_set.string(), "--answers", missing}, 2,
       "answer directory"},
      {"missing checker", {example_set.string(), "--checker", missing, "--", "true"}, 2,
       "checker"},
      {"unknown option", {example_set.string(), "--fast", "--", "true"}, 2, "unknown option --fast"},
      {"missing program", {example_set.string(), "--", "./no-such-program"}, 2,
       "judge run: cannot start ./no-such-program: no such program\n"},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    scratch_directory scratch;
    judge_result result = run_judge(scratch, test.arguments);
    EXPECT_EQ(result.exit_status, test.exit_status);
    EXPECT_NE(result.standard_error.find(test.error), std::string::npos) << result.standard_error;
    EXPECT_FALSE(result.scratch_left);
  }

  scratch_directory scratch;
  // The answers directory has answers for all three tests, so the two JE verdicts come from the
  // test set and not from the answers. Test 2 keeps the PE it gets in the full example set, which
  // shows that a broken neighbour does not affect it. The exit status is 1, not 2, because the run
  // did take place.
  judge_result result =
      run_judge(scratch, {(sets.path() / "unpaired").string(), "--answers", example_answers.string()});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.rows, numbered({"JE", "PE", "JE"})) << result.standard_output;
  const fs::path unpaired = sets.path() / "unpaired";
  EXPECT_NE(row_text(result, 1).find((unpaired / "1.ans").string() + ": missing: the test has no reference answer"),
            std::string::npos);
  EXPECT_NE(row_text(result, 3).find((unpaired / "3.in").string() + ": missing: the test has no problem input"),
            std::string::npos);
}

TEST(JudgeRun, ParallelTestsAreReportedInTestOrderInEveryReport) {
  // Test k has the budget k; the program sleeps the longer the smaller k is,
  // so the tests end in reverse order. It answers correctly for even k and
  // fails with bytes that reports must escape for odd k.
  scratch_directory scratch;
  // Six inputs that differ in their first line alone share one reference. The program reads that
  // line to learn which test it is in, so a single command can behave differently in each test.
  fs::create_directory(scratch.path() / "set");
  for (int k = 1; k <= 6; ++k) {
    scratch.write("set/" + std::to_string(k) + ".in",
                  std::to_string(k) + "\r\n1\r\nSolo 50\r\n0 0\r\n");
    scratch.write("set/" + std::to_string(k) + ".ans", "1\r\nSolo 50\r\n50\r\n");
  }
  // tr drops the carriage return, which would otherwise become part of b and break the shell
  // arithmetic. Test 1 sleeps 0.6 s and test 6 sleeps 0.1 s. The redirection at the end applies to
  // the whole `if`, so an odd test creates an empty answer file as well; its RTE comes from the
  // exit status 1. What it prints to standard error is <b> & 'q' "x", which has characters special
  // to XML and to JSON.
  const std::string program =
      "b=$(head -n 1 korlane.in | tr -d '\\r'); sleep 0.$((7 - b)); "
      "if [ $((b % 2)) -eq 0 ]; then printf '1\\r\\nSolo 50\\r\\n50\\r\\n'; "
      "else echo \"<b> & 'q' \\\"x\\\"\" >&2; exit 1; fi > korlane.out";
  // Six jobs for six tests let them all run at once. With fewer, the later tests would have to
  // wait for a free place and would not end in reverse order.
  judge_result result = run_judge(
      scratch, {"set", "-j", "6", "--json", "report.json", "--junit", "report.xml", "--", "sh",
                "-c", program});
  EXPECT_EQ(result.exit_status, 1) << result.standard_error;
  EXPECT_EQ(result.rows, numbered({"RTE", "AC", "RTE", "AC", "RTE", "AC"})) << result.standard_output;
  // The table is plain text, so the message appears there unescaped. The reports need it escaped,
  // and the well-formedness checks below would fail on a bare "<" or quote.
  EXPECT_NE(row_text(result, 5).find("stderr: <b> & 'q' \"x\""), std::string::npos);

  json_reader json(scratch.read("report.json").value_or(""));
  ASSERT_TRUE(json.well_formed()) << *scratch.read("report.json");
  std::vector<std::string> verdicts;
  // Picks the verdicts out of the strings of the report in the order they stand there, without
  // depending on its key names. It works as long as no other string in the report is exactly "AC"
  // or "RTE".
  for (const std::string& text : json.strings) {
    if (text == "AC" || text == "RTE") verdicts.push_back(text);
  }
  EXPECT_EQ(verdicts, (std::vector<std::string>{"RTE", "AC", "RTE", "AC", "RTE", "AC"}));
  EXPECT_NE(scratch.read("report.json")->find("\"all_accepted\": false"), std::string::npos);

  std::string junit = scratch.read("report.xml").value_or("");
  EXPECT_TRUE(well_formed_xml(junit)) << junit;
  // A program that fails counts as a JUnit failure: the three odd tests give failures="3", while
  // errors stays at 0.
  EXPECT_NE(junit.find("tests=\"6\" failures=\"3\" errors=\"0\""), std::string::npos) << junit;
  EXPECT_LT(junit.find("name=\"test 1\""), junit.find("name=\"test 6\""));
}

TEST(JudgeRun, KeepLeavesEachTestsScratchDirectory) {
  scratch_directory scratch;
  judge_result result =
      run_judge(scratch, {example_set.string(), "--keep", "-j", "2", "--", SOLVER_BINARY});
  EXPECT_EQ(result.exit_status, 1);
  std::string marker = "scratch directories kept in ";
  std::size_t at = result.standard_error.find(marker);
  ASSERT_NE(at, std::string::npos) << result.standard_error;
  // The path runs from the end of the marker to the end of that line. If the marker starts at 0,
  // the path starts at 28, the length of the marker; with the newline at 40 the path is 40 - 0 -
  // 28 = 12 characters long.
  fs::path kept = result.standard_error.substr(at + marker.size(), result.standard_error.find('\n', at) - at -
                                                               marker.size());
  // Looks into the directory of one test in the middle. "run" is where the program worked, with
  // the input under both spellings of its name, and "check" holds the files prepared for the
  // checker. The names are fixed here, so renaming anything in this layout breaks the test.
  EXPECT_TRUE(fs::exists(kept / "3" / "run" / "korlane.in"));
  EXPECT_TRUE(fs::exists(kept / "3" / "run" / "KORLANE.IN"));
  EXPECT_TRUE(fs::exists(kept / "3" / "run" / "korlane.out"));
  EXPECT_TRUE(fs::exists(kept / "3" / "check" / "KORLANE3.OUT"));
  EXPECT_TRUE(fs::exists(kept / "3" / "check" / "KORLANE.OUT"));
}

// A test set of one test, "1.in" and "1.ans", that the answer written by
// solo_answer_program solves.
const std::string solo_input = "60\r\n1\r\nSolo 50\r\n0 0\r\n";
const std::string solo_reference = "1\r\nSolo 50\r\n50\r\n";
// Writes the same bytes as solo_reference whatever the input says. Tests below can therefore
// change the first line of an input to tell tests apart and still count on this program being
// accepted.
const std::string solo_answer_program = "printf '1\\r\\nSolo 50\\r\\n50\\r\\n' > korlane.out";

// Writes tests 1 to `tests`, all with the same content, into a folder named relative to the
// scratch directory. Callers that need the tests to differ overwrite single files afterwards, so
// such a write has to come after this call.
void write_solo_set(const scratch_directory& scratch, const std::string& folder, int tests) {
  fs::create_directories(scratch.path() / folder);
  for (int k = 1; k <= tests; ++k) {
    scratch.write(folder + "/" + std::to_string(k) + ".in", solo_input);
    scratch.write(folder + "/" + std::to_string(k) + ".ans", solo_reference);
  }
}

TEST(JudgeRun, OptionsTakeTheirValueAfterAnEqualsSignToo) {
  scratch_directory scratch;
  write_solo_set(scratch, "set", 2);
  scratch.write("set/2.in", "2\r\n1\r\nSolo 50\r\n0 0\r\n");
  // Four spellings of the same limits. A bare time is in seconds, so 0.5, 0.5s and 500ms agree, as
  // do 1, 1s and 1000ms. A bare size is in MiB, so 1, 1M and 1024K agree. The job count may follow
  // -j directly, after "=" or as the next argument. The expected rows and messages are the same
  // for all four, so a spelling read in the wrong unit shows up as another limit in a message.
  const std::vector<std::vector<std::string>> spellings = {
      {"--time-limit", "0.5", "--wall-limit", "1", "--jobs", "2", "--output-limit", "1"},
      {"--time-limit=0.5", "--wall-limit=1", "--jobs=2", "--output-limit=1"},
      {"--time-limit=500ms", "--wall-limit=1s", "-j2", "--output-limit=1024K"},
      {"--time-limit", "0.5s", "--wall-limit", "1000ms", "-j=2", "--output-limit=1M"},
  };
  for (const std::vector<std::string>& options : spellings) {
    SCOPED_TRACE(options[0] + " " + options[1]);
    std::vector<std::string> arguments{"set"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    // Floods its answer on test 1 (budget 60) and sleeps past the wall-clock
    // limit on test 2, so that only the limits given make these verdicts.
    arguments.insert(arguments.end(),
                     {"--json=report.json", "--", "sh", "-c",
                      "if grep -q '^60' korlane.in; then exec yes > korlane.out; else exec sleep 5; fi"});
    judge_result result = run_judge(scratch, arguments);
    EXPECT_EQ(result.exit_status, 1) << result.standard_error;
    EXPECT_EQ(result.rows, numbered({"RTE", "TLE"})) << result.standard_output << result.standard_error;
    EXPECT_NE(row_text(result, 1).find("output limit of 1 MiB"), std::string::npos);
    EXPECT_NE(row_text(result, 2).find("wall-clock limit of 1 s"), std::string::npos);
    EXPECT_TRUE(scratch.contains("report.json"));
  }
}

TEST(JudgeRun, APositiveLimitAlwaysLimits) {
  scratch_directory scratch;
  write_solo_set(scratch, "set", 1);
  struct row {
    const char* name;
    std::vector<std::string> options;
    const char* message;  // a part of the row's message
  };
  // Sizes are in MiB and are rounded up to whole bytes. 0.0000001 MiB is about 0.1 bytes and
  // becomes 1 byte; 0.00001 MiB is about 10.49 bytes and becomes 11. Rounding down would turn the
  // first into 0, a limit that the command line refuses when it is written as 0.
  const std::vector<row> rows = {
      {"output limit far below a byte", {"--output-limit", "0.0000001"}, "limit of 1 byte"},
      {"output limit of a few bytes", {"--output-limit=0.00001"}, "limit of 11 bytes"},
      {"memory limit far below a byte", {"--memory-limit", "0.0000001"}, ""},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    std::vector<std::string> arguments{"set"};
    arguments.insert(arguments.end(), test.options.begin(), test.options.end());
    arguments.insert(arguments.end(), {"--", "sh", "-c", solo_answer_program});
    judge_result result = run_judge(scratch, arguments);
    EXPECT_EQ(result.exit_status, 1) << result.standard_output << result.standard_error;
    // Must stop the test when there is no row, as the next line reads rows[0].
    ASSERT_EQ(result.rows.size(), 1u) << result.standard_output << result.standard_error;
    // The program writes the correct answer, so any verdict other than AC has to come from the
    // limit. The exact verdict is left open.
    EXPECT_NE(result.rows[0].second, "AC") << result.standard_output;
    EXPECT_NE(row_text(result, 1).find(test.message), std::string::npos) << result.standard_output;
  }
}

TEST(JudgeRun, AWrongCommandLineIsOneLineWithAHintAndHelpExplainsEveryOption) {
  scratch_directory scratch;
  write_solo_set(scratch, "set", 1);
  struct row {
    std::vector<std::string> arguments;
    std::string error;  // all of standard error
  };
  // Builds the complete line expected on standard error. It is compared for equality below, so a
  // second line, a different prefix or a missing hint fails the test.
  auto hinted = [](const std::string& message) {
    return "judge run: " + message + " (see judge run --help)\n";
  };
  // The rows come in pairs that separate the kinds of fault. "0" is a well-formed time or size
  // that is not positive, whereas "-1" and "1e3" are not accepted as a time at all. "2T" has an
  // unknown suffix, whereas 2048G is understood as 2 TiB and refused for being above 1 TiB.
  // Messages repeat the option as it was typed, so -j and --jobs are each named in their own form.
  const std::vector<row> rows = {
      {{"set", "--time-limit", "0", "--", "true"}, hinted("--time-limit needs a positive time, not '0'")},
      {{"set", "--time-limit=-1", "--", "true"},
       hinted("--time-limit needs a time in seconds (2, 1.5s, 250ms), not '-1'")},
      {{"set", "--wall-limit", "1e3", "--", "true"},
       hinted("--wall-limit needs a time in seconds (2, 1.5s, 250ms), not '1e3'")},
      {{"set", "--memory-limit", "0", "--", "true"},
       hinted("--memory-limit needs a positive size, not '0'")},
      {{"set", "--output-limit=2T", "--", "true"},
       hinted("--output-limit needs a size in MiB (64, 512K, 1.5G), not '2T'")},
      {{"set", "--output-limit", "2048G", "--", "true"},
       hinted("--output-limit 2048G is above the largest limit of 1 TiB")},
      {{"set", "-j", "1.5", "--", "true"}, hinted("-j needs a whole number of tests from 1, not '1.5'")},
      {{"set", "--jobs=0", "--", "true"}, hinted("--jobs needs a whole number of tests from 1, not '0'")},
      {{"set", "--time-limit"}, hinted("--time-limit needs a value")},
      {{"set", "--json=", "--", "true"}, hinted("--json needs a value")},
      {{"set", "--keep=yes", "--", "true"}, hinted("--keep takes no value")},
      {{"set", "--fast", "--", "true"}, hinted("unknown option --fast")},
      {{"set", "--stdio", "--answers", "."}, hinted("--stdio is for a program, not --answers")},
      {{}, hinted("no test set given")},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.error);
    judge_result result = run_judge(scratch, test.arguments);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.standard_error, test.error);
    EXPECT_EQ(result.standard_output, "");
  }
  // The second command line is complete and could run, yet -h in the middle of it prints the help
  // with status 0. The help goes to standard output, unlike the errors above, which leave standard
  // output empty.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--help"}, {"set", "-h", "--", "true"}}) {
    SCOPED_TRACE(arguments[0]);
    judge_result result = run_judge(scratch, arguments);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(result.standard_output.starts_with("usage: judge run TESTSET")) << result.standard_output;
    // Options that the help text must mention; the last entry is a phrase from the text and not an
    // option. A new option of `judge run` should be added here together with its help.
    for (const char* option : {"--answers", "--stdio", "--jobs", "--time-limit", "--wall-limit",
                               "--memory-limit", "--output-limit", "--checker", "--json",
                               "--junit", "--keep", "--help", "exit status"}) {
      EXPECT_NE(result.standard_output.find(option), std::string::npos) << option;
    }
  }
}

TEST(JudgeRun, AReportFileThatCannotBeWrittenStopsTheRunBeforeAnyTestRuns) {
  scratch_directory scratch;
  write_solo_set(scratch, "set", 1);
  fs::create_directory(scratch.path() / "a-directory");
  // The program does nothing but create this file, so its absence proves that no test was started.
  const std::string marker = (scratch.path() / "ran").string();
  // Three ways for a report path to fail: its folder does not exist, the path is itself a
  // directory, or the first report is fine and the second is not. In the third case the run must
  // not leave fine.json behind either.
  for (std::vector<std::string> report :
       {std::vector<std::string>{"--json", "no-such-folder/report.json"},
        std::vector<std::string>{"--junit=a-directory"},
        std::vector<std::string>{"--json", "fine.json", "--junit", "no-such-folder/r.xml"}}) {
    SCOPED_TRACE(report[0]);
    std::vector<std::string> arguments{"set"};
    arguments.insert(arguments.end(), report.begin(), report.end());
    arguments.insert(arguments.end(), {"--", "sh", "-c", "touch " + marker});
    judge_result result = run_judge(scratch, arguments);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_NE(result.standard_error.find("judge run: report "), std::string::npos) << result.standard_error;
    EXPECT_NE(result.standard_error.find(": cannot be written: "), std::string::npos) << result.standard_error;
    EXPECT_FALSE(fs::exists(marker)) << "a test ran";
    EXPECT_FALSE(fs::exists(scratch.path() / "fine.json")) << "a report was left";
    EXPECT_EQ(result.standard_output, "");
  }
}

TEST(JudgeRun, AReportThatFailsAtTheEndLeavesTheFinishedRunShown) {
  // /dev/full takes the open and refuses every write.
  scratch_directory scratch;
  write_solo_set(scratch, "set", 2);
  // Here the check made before the run passes, since opening /dev/full succeeds, and the failure
  // appears when the report is written. By then the tests have been judged, so the table and the
  // summary must still be shown, and the exit status is 2 although both tests are AC.
  judge_result result =
      run_judge(scratch, {"set", "--json", "/dev/full", "--", "sh", "-c", solo_answer_program});
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.rows, numbered({"AC", "AC"})) << result.standard_output;
  EXPECT_NE(result.standard_output.find("2 tests: all AC\n"), std::string::npos) << result.standard_output;
  EXPECT_NE(result.standard_error.find("judge run: report /dev/full: cannot be written: "),
            std::string::npos)
      << result.standard_error;
}

TEST(JudgeRun, EachRowIsPrintedAsSoonAsItAndTheRowsBeforeItAreDone) {
  // Test 2 finishes only once row 1 is in judge's standard output, and test
  // 3 once row 2 is; a table written at the end would make both TLE.
  scratch_directory scratch;
  write_solo_set(scratch, "set", 3);
  scratch.write("set/2.in", "2\r\n1\r\nSolo 50\r\n0 0\r\n");
  scratch.write("set/3.in", "3\r\n1\r\nSolo 50\r\n0 0\r\n");
  // The same file that the driver is told to use for judge's standard output below. The programs
  // read it while judge is still writing it, so they need its absolute path.
  const std::string table = (scratch.path() / "table").string();
  // Test 1 has 60 in its first line and goes ahead at once. Test 2 waits until the table has a
  // line matching "^ *1  AC", test 3 until it has one for row 2. In test 1 the number put into the
  // pattern does not matter, because the first condition already ends the wait and grep is not
  // run. The pattern depends on the two blanks between number and verdict, so a change of the
  // table layout has to be made here too.
  const std::string program =
      "b=$(head -n 1 korlane.in | tr -d '\\r'); "
      "until [ $b -eq 60 ] || grep -q \"^ *$((b == 60 ? 0 : b - 1))  AC\" " + table +
      "; do sleep 0.05; done; " + solo_answer_program;
  // With one job, row 1 has to reach the file before test 2 can finish, so holding rows back in a
  // buffer fails. With three jobs the tests start without waiting for one another, and the rows
  // have to appear while the later tests are still running. The wall-clock limit of 20 s turns a
  // wait that would never end into a TLE.
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    testing_support::judge_outcome run = testing_support::run_judge(
        scratch.path(), {.arguments = {"run", "set", "-j", jobs, "--wall-limit", "20", "--sandbox",
                                       "off", "--", "sh", "-c", program},
                         .standard_output_file = "table"});
    const std::string& output = run.standard_output;
    EXPECT_EQ(run.exit_status, 0) << output;
    EXPECT_NE(output.find("3 tests: all AC"), std::string::npos) << output;
  }
}

TEST(JudgeRun, TheTableShowsTheLastLineOfStandardErrorAndTheJsonAllOfIt) {
  scratch_directory scratch;
  write_solo_set(scratch, "set", 2);
  struct row {
    const char* name;
    std::vector<std::string> program;
    const char* shown;      // in the table
    const char* not_shown;  // not in the table
    const char* in_json;    // in the JSON report
  };
  // In the second row, %.0s prints nothing of its argument, so printf writes one x for each of the
  // 300 numbers and "end" completes a line of 303 characters. The table has to cut it to "..." and
  // its tail, so the long run of x must not appear there, while the JSON report has the line to
  // its end. A line break in the program's output stands in the JSON as a backslash and an n,
  // hence the doubled backslashes in the last column.
  std::vector<row> rows = {
      {"lines of output, then an error exit",
       {"sh", "-c", "echo first >&2; echo second >&2; echo last >&2; exit 1"}, "stderr: last",
       "first", "first\\nsecond\\nlast\\n"},
      {"a line longer than a table shows",
       {"sh", "-c", "printf 'x%.0s' $(seq 300) >&2; echo end >&2; exit 1"},
       "stderr: ...xxxx", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
       "xxxend\\n"},
  };
  // "a line of noise" and its newline are 16 bytes, and 200000 / 16 is exactly 12500, so head cuts
  // at a line end and "the end" starts a line of its own. The expected JSON text includes the
  // closing quote and brace, which shows that the kept output runs up to the very last byte and
  // that nothing is put after it.
  rows.push_back({"more than is kept of its start",
                  {"sh", "-c", "yes 'a line of noise' | head -c 200000 >&2; echo 'the end' >&2; exit 1"},
                  "stderr: the end", "noise", "a line of noise\\nthe end\\n\"}"});
  // `command -v` prints a path only if python3 is installed, so the row is added just where it can
  // run. In a Python traceback the useful line is the last one, which is the one the table shows.
  if (!testing_support::run_program("/bin/sh", {"-c", "command -v python3"}, scratch.path())
           .standard_output.empty()) {
    rows.push_back({"a Python program that raises",
                    {"python3", "-c", "import sys\ndef f():\n    return 1 / 0\nf()\n"},
                    "stderr: ZeroDivisionError: division by zero", "Traceback",
                    "Traceback (most recent call last):\\n"});
  }
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    std::vector<std::string> arguments{"set", "--json", "report.json", "--"};
    arguments.insert(arguments.end(), test.program.begin(), test.program.end());
    judge_result result = run_judge(scratch, arguments);
    EXPECT_EQ(result.rows, numbered({"RTE", "RTE"})) << result.standard_output;
    // From here to the end of the pass, `row` is this string and hides the struct of the same
    // name.
    std::string row = row_text(result, 1);
    EXPECT_NE(row.find(test.shown), std::string::npos) << row;
    EXPECT_EQ(row.find(test.not_shown), std::string::npos) << row;
    std::string json = scratch.read("report.json").value_or("");
    EXPECT_TRUE(json_reader(json).well_formed()) << json;
    EXPECT_NE(json.find(std::string("\"standard_error\": \"") ), std::string::npos) << json;
    EXPECT_NE(json.find(test.in_json), std::string::npos) << json;
  }
}

TEST(JudgeRun, MessagesNameTheFileTheyAreAbout) {
  scratch_directory scratch;
  write_solo_set(scratch, "set", 3);
  // Only test 1 gets an answer file. Test 2 has none and test 3 gets a FIFO, so the two PE rows
  // must differ in their messages.
  scratch.write("set/1.out", solo_reference);
  // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody does
  // here. Judge has to notice the kind of file instead of waiting on it.
  ASSERT_EQ(mkfifo((scratch.path() / "set" / "3.out").c_str(), 0644), 0);
  judge_result result = run_judge(scratch, {"set", "--answers", "set"});
  EXPECT_EQ(result.rows, numbered({"AC", "PE", "PE"})) << result.standard_output;
  EXPECT_NE(row_text(result, 2).find("no answer: set/2.out: cannot be opened"), std::string::npos)
      << result.standard_output;
  EXPECT_NE(row_text(result, 3).find("no answer: set/3.out: a FIFO, not a regular file"),
            std::string::npos)
      << result.standard_output;
  // Takes test 3 away completely, so that the second run is about tests 1 and 2 and the new file
  // with the long name.
  fs::remove(scratch.path() / "set" / "3.out");
  fs::remove(scratch.path() / "set" / "3.in");
  fs::remove(scratch.path() / "set" / "3.ans");

  // "00000000002" is a test of its own, not test 2: each half is a fault.
  scratch.write("set/00000000002.in", solo_input);
  // Leaves 2.ans without an input, while 00000000002.in has no reference. If names were compared
  // as numbers, these two halves would be joined into a complete test 2.
  fs::remove(scratch.path() / "set" / "2.in");
  result = run_judge(scratch, {"set", "--", "sh", "-c", solo_answer_program});
  // The rows hold the names read as numbers, so both halves appear as 2. Name order puts
  // "00000000002" first, then "1", then "2", which is why a 2 stands on either side of the 1.
  EXPECT_EQ(result.rows, (std::vector<std::pair<int, std::string>>{{2, "JE"}, {1, "AC"}, {2, "JE"}}))
      << result.standard_output << result.standard_error;
  EXPECT_NE(result.standard_output.find("set/00000000002.ans: missing: the test has no reference answer"), std::string::npos)
      << result.standard_output;
  EXPECT_NE(result.standard_output.find("set/2.in: missing: the test has no problem input"), std::string::npos) << result.standard_output;
}

// Tests named as the package format names them are judged in name order,
// in a test set and in a problem directory alike, and a file that is no
// part of a test is named.
TEST(JudgeRun, JudgesFreelyNamedTestsOfATestSetOrAProblem) {
  scratch_directory scratch;
  fs::create_directories(scratch.path() / "problem/data/sample");
  fs::create_directories(scratch.path() / "problem/data/secret");
  for (const char* name : {"problem/data/secret/01-small", "problem/data/secret/big_03",
                           "problem/data/sample/sample-2"}) {
    scratch.write(std::string(name) + ".in", solo_input);
    scratch.write(std::string(name) + ".ans", solo_reference);
  }
  // The extension is matched with its letter case, so this is not the input of a test 4. It leads
  // to a warning on standard error, without a row and without changing the exit status of 0.
  scratch.write("problem/data/secret/4.IN", solo_input);
  judge_result result = run_judge(scratch, {"problem", "--", "sh", "-c", solo_answer_program});
  EXPECT_EQ(result.exit_status, 0) << result.standard_output << result.standard_error;
  EXPECT_TRUE(result.standard_output.starts_with("test             verdict")) << result.standard_output;
  std::size_t sample = result.standard_output.find("\nsample/sample-2  AC ");
  std::size_t small = result.standard_output.find("\nsecret/01-small  AC ");
  // Names are right-aligned to the longest one. "sample/sample-2" and "secret/01-small" have 15
  // characters and "secret/big_03" has 13, so it is preceded by two blanks.
  std::size_t big = result.standard_output.find("\n  secret/big_03  AC ");
  EXPECT_NE(sample, std::string::npos) << result.standard_output;
  EXPECT_LT(sample, small) << result.standard_output;
  EXPECT_LT(small, big) << result.standard_output;
  EXPECT_NE(result.standard_output.find("3 tests: all AC"), std::string::npos) << result.standard_output;
  EXPECT_NE(result.standard_error.find("judge run: warning: problem/data/secret/4.IN: not part of a test"),
            std::string::npos)
      << result.standard_error;

  // The secret tests alone are a test set of their own.
  result = run_judge(scratch, {"problem/data/secret", "--", "sh", "-c", solo_answer_program});
  // Judged as a plain test set, the directory gives names without the "secret/" in front, and the
  // sample is not counted.
  EXPECT_NE(result.standard_output.find("\n01-small  AC "), std::string::npos) << result.standard_output;
  EXPECT_NE(result.standard_output.find("2 tests: all AC"), std::string::npos) << result.standard_output;
}

TEST(Judge, PrintsItsVersionInOneLine) {
  scratch_directory scratch;
  testing_support::judge_outcome result = testing_support::run_judge(scratch.path(), {{"--version"}});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_TRUE(result.standard_output.starts_with("judge ")) << result.standard_output;
  // Exactly one newline; together with the prefix checked above, this means that nothing else is
  // printed before or after the version line.
  EXPECT_EQ(std::count(result.standard_output.begin(), result.standard_output.end(), '\n'), 1);
}

// A random test set whose files are of every kind a test set should not
// hold, in random places, judged with -j: every test gets a row, each test
// with a file that cannot be read is JE naming it, each sound test is AC,
// and nothing is left behind.
TEST(JudgeRun, ARandomHostileTestSetEndsWithAVerdictForEveryTest) {
  // `sound` must stay first and `empty` and the others must follow without gaps, because the kinds
  // are drawn as numbers below.
  enum class part { sound, empty, missing, fifo, directory, dev_zero, dev_null, dangling, huge,
                    empty_lines };
  // Must equal the number of enumerators of `part`; a kind added there without raising this would
  // not be drawn.
  constexpr int kinds = 10;
  constexpr int tests = 24;
  // JUDGE_HOSTILE_ROUNDS=N runs N rounds instead of 4.
  const char* rounds_text = std::getenv("JUDGE_HOSTILE_ROUNDS");
  // atoi gives 0 for text that does not start with a number, and then the loop below runs no
  // round.
  unsigned rounds = rounds_text ? static_cast<unsigned>(std::atoi(rounds_text)) : 4;
  for (unsigned seed = 1; seed <= rounds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The seed fixes the whole round. mt19937 yields the same numbers with every standard library,
    // and they are reduced with % instead of a library distribution, whose results may differ. The
    // seed in the trace is therefore enough to build the same test set again.
    std::mt19937 random(seed);
    scratch_directory scratch;
    fs::create_directory(scratch.path() / "set");
    std::map<int, bool> unreadable;  // of each test listed: whether a part cannot be read
    // True if both files are sound. A test can be neither sound nor unreadable, for example with
    // an empty file or one of blank lines; it must still get a row, but its verdict is not
    // checked.
    std::map<int, bool> sound;
    for (int test = 1; test <= tests; ++test) {
      part parts[2];
      for (part& each : parts) {
        // Half of the files sound, the rest spread over the other kinds.
        int pick = static_cast<int>(random() % (2 * (kinds - 1)));
        // pick lies between 0 and 17. The values 0 to 8 give a sound file, and 9 to 17 map to the
        // kinds 1 to 9: 9 becomes `empty` and 17 becomes `empty_lines`.
        each = pick < kinds - 1 ? part::sound : static_cast<part>(pick - (kinds - 1) + 1);
      }
      // With neither file there is no test, so nothing is recorded and no row is expected for this
      // number.
      if (parts[0] == part::missing && parts[1] == part::missing) continue;
      bool bad = false;
      for (int i = 0; i < 2; ++i) {
        fs::path file = scratch.path() / "set" / (std::to_string(test) + (i == 0 ? ".in" : ".ans"));
        const std::string& content = i == 0 ? solo_input : solo_reference;
        switch (parts[i]) {
          case part::sound: scratch.write(file.lexically_relative(scratch.path()), content); break;
          case part::empty: scratch.write(file.lexically_relative(scratch.path()), ""); break;
          case part::missing: bad = true; break;
          case part::fifo: ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); bad = true; break;
          case part::directory: fs::create_directory(file); bad = true; break;
          // /dev/zero never comes to an end, so a judge that simply read the file would not
          // finish. /dev/null can be read but is not a regular file either, and both count as
          // unreadable.
          case part::dev_zero: fs::create_symlink("/dev/zero", file); bad = true; break;
          case part::dev_null: fs::create_symlink("/dev/null", file); bad = true; break;
          case part::dangling: fs::create_symlink("gone", file); bad = true; break;
          case part::huge:
            scratch.write(file.lexically_relative(scratch.path()), "");
            // Makes the file 64 MiB long without writing that much data. This size is expected to
            // be refused, while the 2 MiB of line ends below counts as readable.
            fs::resize_file(file, 64 * 1024 * 1024);
            bad = true;
            break;
          case part::empty_lines:
            scratch.write(file.lexically_relative(scratch.path()), std::string(2 * 1024 * 1024, '\n'));
            break;
        }
      }
      unreadable[test] = bad;
      sound[test] = parts[0] == part::sound && parts[1] == part::sound;
    }
    // Entries that are no test files at all.
    ASSERT_EQ(mkfifo((scratch.path() / "set" / "notes").c_str(), 0644), 0);
    // A directory whose name only begins like a test file. Neither it nor the FIFO `notes` may
    // lead to a row or stop the run.
    fs::create_directory(scratch.path() / "set" / "7.in.d");

    // Between 1 and 8 jobs, drawn from the same generator after the files, so the job count is
    // repeated with the seed as well.
    std::string jobs = std::to_string(1 + random() % 8);
    judge_result result = run_judge(scratch, {"set", "-j", jobs, "--wall-limit", "10", "--", "sh",
                                              "-c", solo_answer_program});
    // Status 1, not 2: broken files make single tests fail and do not make judge refuse the whole
    // set.
    EXPECT_EQ(result.exit_status, 1) << result.standard_error;
    std::vector<int> numbers;
    for (const auto& [number, verdict] : result.rows) numbers.push_back(number);
    // The map yields its keys in numeric order, so the list has to be sorted again by text before
    // it can be compared with the order of the rows.
    std::vector<int> listed;
    for (const auto& [number, bad] : unreadable) listed.push_back(number);
    // Tests run in the order of their names: "10" before "2".
    std::sort(listed.begin(), listed.end(),
              [](int a, int b) { return std::to_string(a) < std::to_string(b); });
    EXPECT_EQ(numbers, listed) << result.standard_output;
    for (const auto& [number, verdict] : result.rows) {
      SCOPED_TRACE("test " + std::to_string(number));
      if (unreadable[number]) {
        EXPECT_EQ(verdict, "JE") << row_text(result, number);
        EXPECT_NE(row_text(result, number).find((fs::path("set") / std::to_string(number)).string()),
                  std::string::npos)
            << row_text(result, number);
      } else if (sound[number]) {
        EXPECT_EQ(verdict, "AC") << row_text(result, number);
      }
    }
    EXPECT_FALSE(result.scratch_left);

    // `judge lint` gets the same set and must name every test with an unreadable file. It goes
    // through the driver directly because run_judge in this file puts "run" in front.
    testing_support::judge_outcome lint = testing_support::run_judge(scratch.path(), {{"lint", "set"}});
    // A file may be named on either stream.
    const std::string lint_output = lint.standard_output + lint.standard_error;
    EXPECT_EQ(lint.exit_status, 1) << lint_output;
    for (const auto& [number, bad] : unreadable) {
      if (!bad) continue;
      EXPECT_NE(lint_output.find((fs::path("set") / std::to_string(number)).string()),
                std::string::npos)
          << "test " << number << " in\n" << lint_output;
    }
  }
}

// A filter, a program that reads the problem input on standard input and
// writes its answer on standard output, as today's judges run submissions:
// with --stdio it gets the verdicts it gets in file mode when the shell
// connects it to the files there.
TEST(JudgeRun, AFilterIsJudgedAlikeWithStdioAndInFileMode) {
  // Standard input can be read only once but has to be compared with five files, so it is saved to
  // a temporary file first. The final rm also gives the filter the exit status 0, which the last
  // comparison alone would not do on tests 1 to 4.
  const std::string correct =
      "f=$(mktemp); cat > \"$f\"; for n in 1 2 3 4 5; do cmp -s \"$f\" \"" + example_set.string() +
      "/$n.in\" && cat \"" + example_set.string() + "/$n.ans\"; done; rm -f \"$f\"";
  struct row {
    const char* name;
    std::string filter;
    std::vector<std::string> verdicts;  // empty: whatever file mode gives
  };
  // "writes nothing" is WA and not the PE of a program that leaves no file: in file mode the shell
  // creates an empty korlane.out, and --stdio has to treat empty output the same way. "crashes
  // after its answer" shows that a correct answer does not outweigh the signal, in either mode.
  const std::vector<row> rows = {
      {"correct", correct, {"AC", "AC", "AC", "AC", "AC"}},
      {"echoes its input", "cat", {}},
      {"writes nothing", "cat > /dev/null", {"WA", "WA", "WA", "WA", "WA"}},
      {"crashes after its answer", correct + "; kill -SEGV $$",
       {"RTE", "RTE", "RTE", "RTE", "RTE"}},
      {"floods", "exec yes", {"RTE", "RTE", "RTE", "RTE", "RTE"}},
      {"ignores its input and answers the first test", "cat \"" + example_set.string() + "/1.ans\"",
       {}},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    scratch_directory scratch;
    judge_result stdio =
        run_judge(scratch, {example_set.string(), "--stdio", "--output-limit", "1", "-j", "3",
                            "--sandbox", "off", "--", "sh", "-c", test.filter});
    // The braces make the redirections apply to the whole filter, which may be several commands.
    // The newline ends its last command, as the shell recognises the closing brace only at the
    // start of a command.
    judge_result files = run_judge(
        scratch, {example_set.string(), "--output-limit", "1", "-j", "3", "--sandbox", "off", "--", "sh", "-c",
                  "{ " + test.filter + "\n} < korlane.in > korlane.out"});
    EXPECT_EQ(stdio.rows, files.rows) << stdio.standard_output << files.standard_output;
    if (!test.verdicts.empty()) {
      EXPECT_EQ(stdio.rows, numbered(test.verdicts)) << stdio.standard_output;
    }
    // Without this, two runs that printed no rows at all would compare as equal above.
    EXPECT_EQ(stdio.rows.size(), 5u) << stdio.standard_output << stdio.standard_error;
    EXPECT_FALSE(stdio.scratch_left);
  }
}

}  // namespace
