// References made from the solver's answers: the mapping from the solver's
// listing to the checker's layout, and `judge reference` as organisers run
// it, with the real solver, the real checker and the judge binary.
#include "reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "crlf_lines.h"
#include "program_run.h"
#include "judge_command.h"
#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using testing_support::crlf;
using testing_support::scratch_directory;

// The tests only read this directory or copy it into a scratch directory, so the bundled files
// stay as they are.
const fs::path example_set = fs::path(EXAMPLES_DIRECTORY) / "testset";

TEST(ReferenceFromListing, EachListedNameTakesItsRosterSalary) {
  // An expected reference is compared whole, line ends included, while an expected error is only
  // the start of the message.
  struct row {
    const char* name;
    std::string problem_input;
    std::string solver_output;
    const char* reference;  // nullptr: refused
    const char* error;      // how the refusal begins
  };
  // The solver's first line counts the names and the total, the reference's only the names: 4
  // becomes 3 in the worked example. Names keep the order of the listing, as Bob before Ann shows.
  // In the 16-bit row 70000 turns into 70000 - 65536 = 4464, while the solver's total 70001 is
  // kept. A repeated find adds 2000: for Bob that equals his salary, so 100 + 2000 + 2000 = 4100
  // agrees, but for Elm 2500 + 2000 = 4500 does not match 2500 + 2500. "Maximilian-Rose" is
  // exactly 15 bytes long, so both roster names begin with it.
  const row rows[] = {
      {"the worked example",
       crlf({"60", "6", "Oak 40", "Birch 25", "Cedar 25", "Elm 60", "Ash 10", "Fir 30", "1 2",
             "2 5", "3 4", "4 6", "0 0"}),
       crlf({"4", "Ash", "Cedar", "Fir", "65"}), "3\r\nAsh 10\r\nCedar 25\r\nFir 30\r\n65\r\n", ""},
      {"no name listed", crlf({"0", "1", "Ann 10", "0 0"}), crlf({"1", "0"}), "0\r\n0\r\n", ""},
      {"an empty name", crlf({"60", "2", " 5", "Bob 7", "0 0"}), crlf({"2", "", "Bob", "12"}),
       "2\r\n 5\r\nBob 7\r\n12\r\n", ""},
      {"salaries kept as 16 bits", crlf({"99999", "2", "Ann 70000", "Bob 1", "0 0"}),
       crlf({"2", "Bob", "Ann", "70001"}), "2\r\nBob 1\r\nAnn 4464\r\n70001\r\n", ""},
      {"a repeated find of a salary of 2000 is exact",
       crlf({"10000", "3", "Ann 2500", "Bob 2000", "Cy 100", "0 0"}),
       crlf({"3", "Cy", "Bob", "Bob", "4100"}), "3\r\nCy 100\r\nBob 2000\r\nBob 2000\r\n4100\r\n",
       ""},
      {"names that differ after 15 bytes are one name",
       crlf({"60", "2", "Maximilian-Rose 1", "Maximilian-Rosenthal 2", "0 0"}),
       crlf({"1", "Maximilian-Rose", "1"}), nullptr,
       "listed name 1, \"Maximilian-Rose\", matches 2 roster entries in its first 15 bytes"},
      {"the marker added for a repeated find", crlf({"10000", "2", "Oak 3000", "Elm 2500", "0 0"}),
       crlf({"2", "Elm", "Elm", "4500"}), nullptr,
       "the listed salaries sum to 5000, the solver's total is 4500"},
      {"a name not in the roster", crlf({"60", "1", "Ann 10", "0 0"}), crlf({"1", "Bob", "10"}),
       nullptr, "listed name 1, \"Bob\", is no roster name"},
      {"a solver output without its last line end", crlf({"60", "1", "Ann 10", "0 0"}),
       "1\r\nAnn\r\n10", nullptr, "the solver's output file is not in its layout"},
      {"a problem input without its roster", crlf({"60", "3", "Ann 10"}), crlf({"1", "Ann", "10"}),
       nullptr, "the problem input has no roster"},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    judge::expected<std::string> made =
        judge::reference_from_listing(test.problem_input, test.solver_output);
    // A refusal carries no reference and a success no error, so each branch asserts which of the
    // two it has before reading it.
    if (test.reference == nullptr) {
      ASSERT_FALSE(made);
      EXPECT_EQ(made.error().message.rfind(test.error, 0), 0u) << made.error().message;
    } else {
      ASSERT_TRUE(made) << describe(made.error());
      EXPECT_EQ(*made, test.reference);
    }
  }
}

// The exit status starts at -1, which none of the tests expects, so a result that was not filled
// in cannot pass for a success.
struct command_result {
  int exit_status = -1;
  std::string output;
  std::string errors;
};

// Relative paths in the arguments, such as "made" or "set", are resolved inside the scratch
// directory, which is where the tests look for the files afterwards.
command_result judge_in(const scratch_directory& scratch,
                        const std::vector<std::string>& arguments) {
  testing_support::judge_outcome run = testing_support::run_judge(scratch.path(), {arguments});
  return {run.exit_status, run.standard_output, run.standard_error};
}

// Maps each file name to its bytes. The map sorts by name, so two snapshots compare equal whatever
// order the directory is listed in. It looks at one level only.
std::map<std::string, std::string> snapshot(const fs::path& directory) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    // Binary mode keeps the bytes as they are, so a change in line ends alone also counts as a
    // difference.
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// The solver's output file for a problem input, from the real solver.
std::string solver_output(const fs::path& problem_input) {
  // The solver reads korlane.in and writes korlane.out in its working directory. A fresh directory
  // for each call means that output from an earlier test cannot be taken for this one's; if the
  // solver writes nothing, the result is empty.
  scratch_directory directory;
  fs::copy_file(problem_input, directory.path() / "korlane.in");
  testing_support::run_program(SOLVER_BINARY, {}, directory.path());
  return directory.read("korlane.out").value_or("");
}

// The listed names and the total of a file in either layout: the lines
// between the first and the last, each up to its first space.
std::vector<std::string> names_and_total(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline removes the line feed, and the carriage return is dropped by hand. "Ash 10\r" becomes
  // "Ash"; a line without a space, such as the total "65", stays whole, because substr takes
  // everything when find reports no position.
  for (std::string line; std::getline(in, line, '\n');) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line.substr(0, line.find(' ')));
  }
  // The first line has to go because the two layouts count differently: for the same three names
  // the solver writes 4 and the reference 3.
  if (!lines.empty()) lines.erase(lines.begin());
  return lines;
}

TEST(JudgeReference, TheSolversListingIsAcceptedAgainstTheReferencesMade) {
  scratch_directory scratch;
  command_result made = judge_in(scratch, {"reference", example_set.string(), "--out", "made"});
  ASSERT_EQ(made.exit_status, 0) << made.errors;
  // Position 0 means that the output begins with this line, so test 1 is reported first.
  EXPECT_EQ(made.output.find("made/1.ans: written\n"), 0u) << made.output;

  // The solver's listing in the checker's layout is the reference itself:
  // its names and total are the solver's, each name with its salary.
  fs::create_directory(scratch.path() / "set");
  fs::create_directory(scratch.path() / "answers");
  // Each reference made is checked against a new run of the solver, then stored twice: as the
  // reference and as the contestant's answer for the same test. The run below therefore judges
  // every reference as its own answer.
  for (int test = 1; test <= 5; ++test) {
    SCOPED_TRACE(test);
    std::string number = std::to_string(test);
    std::string reference = scratch.read("made/" + number + ".ans").value_or("");
    EXPECT_EQ(names_and_total(reference),
              names_and_total(solver_output(example_set / (number + ".in"))));
    fs::copy_file(example_set / (number + ".in"), scratch.path() / "set" / (number + ".in"));
    scratch.write("set/" + number + ".ans", reference);
    scratch.write("answers/" + number + ".out", reference);
  }
  command_result judged = judge_in(scratch, {"run", "set", "--answers", "answers"});
  EXPECT_EQ(judged.exit_status, 0) << judged.output << judged.errors;
  EXPECT_NE(judged.output.find("5 tests: all AC"), std::string::npos) << judged.output;

  // Made again into the same place: nothing changes.
  command_result again = judge_in(scratch, {"reference", example_set.string(), "--out=made"});
  // The second run uses the --out=made spelling and no --overwrite. It succeeds over existing
  // files because their bytes equal those it would write.
  EXPECT_EQ(again.exit_status, 0) << again.errors;
  EXPECT_NE(again.output.find("made/5.ans: unchanged\n"), std::string::npos) << again.output;
}

// Returns an optional, like the read method of the scratch directory, so the two can be compared
// directly. A file that cannot be opened gives nullopt, which differs from an empty file.
std::optional<std::string> scratch_read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every bundled reference is what judge reference makes: made again in
// place, each one is unchanged.
TEST(JudgeReference, MakesEveryBundledReferenceAgainUnchanged) {
  const fs::path examples = EXAMPLES_DIRECTORY;
  for (const fs::path& set : {examples / "testset", examples / "problem/data/sample",
                              examples / "problem/data/secret"}) {
    SCOPED_TRACE(set.string());
    scratch_directory scratch;
    // The command works in place, so it gets a copy. The loop below lists the original directory,
    // so its expectations do not depend on what the command did to the copy.
    fs::copy(set, scratch.path() / "set");
    command_result made = judge_in(scratch, {"reference", "set", "--in-place"});
    EXPECT_EQ(made.exit_status, 0) << made.errors;
    // Counted so that a directory without any .ans file fails the test; otherwise the loop would
    // check nothing and pass.
    std::size_t references = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(set)) {
      if (entry.path().extension() != ".ans") continue;
      ++references;
      std::string line = "set/" + entry.path().filename().string() + ": unchanged\n";
      EXPECT_NE(made.output.find(line), std::string::npos) << made.output;
    }
    EXPECT_GT(references, 0u);
  }
  // The problem directory as a whole: its folders kept under --out.
  scratch_directory scratch;
  // Given the problem directory, the command finds the sets under data and drops that level:
  // data/sample/1.ans is made as made/sample/1.ans.
  command_result made =
      judge_in(scratch, {"reference", (examples / "problem").string(), "--out", "made"});
  EXPECT_EQ(made.exit_status, 0) << made.errors;
  EXPECT_EQ(scratch.read("made/sample/1.ans"),
            scratch_read_file(examples / "problem/data/sample/1.ans"));
  EXPECT_EQ(scratch.read("made/secret/5.ans"),
            scratch_read_file(examples / "problem/data/secret/5.ans"));
}

TEST(JudgeReference, NeverWritesSilentlyOverADifferentReference) {
  scratch_directory scratch;
  fs::copy(example_set, scratch.path() / "set");
  // A reference written by hand that lists another valid choice than the
  // solver's: Ann and Cy instead of Ann and Dee.
  scratch.write("set/3.ans", "2\r\nAnn 10\r\nCy 30\r\n40\r\n");
  // Taken after the hand-written reference is in place, so the comparison after the refusal covers
  // that file as well as the others.
  std::map<std::string, std::string> before = snapshot(scratch.path() / "set");

  command_result refused = judge_in(scratch, {"reference", "set", "--in-place"});
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_NE(refused.errors.find("test 3: set/3.ans exists and differs from the reference made"),
            std::string::npos)
      << refused.errors;
  EXPECT_NE(refused.errors.find("nothing written"), std::string::npos) << refused.errors;
  // One differing reference holds back the whole set: every file must have the same bytes as
  // before, and no new file may appear.
  EXPECT_EQ(snapshot(scratch.path() / "set"), before);

  // With --overwrite only the file that differs is replaced; test 1 is still reported as
  // unchanged.
  command_result replaced = judge_in(scratch, {"reference", "set", "--in-place", "--overwrite"});
  EXPECT_EQ(replaced.exit_status, 0) << replaced.errors;
  EXPECT_NE(replaced.output.find("set/3.ans: replaced\n"), std::string::npos) << replaced.output;
  EXPECT_NE(replaced.output.find("set/1.ans: unchanged\n"), std::string::npos) << replaced.output;
  std::map<std::string, std::string> after = snapshot(scratch.path() / "set");
  // The sizes are compared before the lookups below, because operator[] on a map adds an empty
  // entry for a missing name and would change the count.
  EXPECT_EQ(after.size(), before.size());
  EXPECT_EQ(after["3.in"], before["3.in"]);
  EXPECT_NE(after["3.ans"], before["3.ans"]);
}

TEST(JudgeReference, RefusesATestWhoseMappingIsNotExactAndWritesNothing) {
  scratch_directory scratch;
  fs::create_directory(scratch.path() / "set");
  // This test can be mapped without trouble. It is here to show that the refusal of test 2 keeps
  // its reference from being written too.
  scratch.write("set/1.in", crlf({"60", "1", "Ann 10", "0 0"}));
  // Elm is found twice; the second time the solver adds the marker 2000.
  scratch.write("set/2.in", crlf({"10000", "2", "Oak 3000", "Elm 2500", "0 0"}));
  command_result result = judge_in(scratch, {"reference", "set", "--out", "made"});
  // Status 1 means that the command understood its arguments but refused the work; mistakes in the
  // command line give 2.
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.errors,
            "judge reference: test 2: the listed salaries sum to 5000, the solver's total is 4500 "
            "(an employee found again adds the salary marker 2000, not its salary)\n"
            "judge reference: 1 test refused; nothing written\n");
  // Not even the output directory is created, so all tests have to be mapped before anything is
  // written.
  EXPECT_FALSE(fs::exists(scratch.path() / "made"));
}

TEST(JudgeReference, CommandLineMistakesExitTwo) {
  scratch_directory scratch;
  // In order: no destination, two destinations, no test set, --out without its value, and an
  // unknown option.
  const std::vector<std::vector<std::string>> lines = {
      {"reference", example_set.string()},
      {"reference", example_set.string(), "--in-place", "--out", "x"},
      {"reference", "--in-place"},
      {"reference", example_set.string(), "--out"},
      {"reference", example_set.string(), "--out", "x", "--frobnicate"},
  };
  for (const std::vector<std::string>& line : lines) {
    SCOPED_TRACE(line.back());
    command_result result = judge_in(scratch, line);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_NE(result.errors.find("(see judge reference --help)\n"), std::string::npos)
        << result.errors;
    // Exactly one line end means a single line of error text: the mistake with a pointer to the
    // help, not the whole help.
    EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
  }
  // Help that was asked for is a success and goes to standard output, unlike the mistakes above.
  command_result help = judge_in(scratch, {"reference", "--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_NE(help.output.find("--overwrite"), std::string::npos);
}

}  // namespace
