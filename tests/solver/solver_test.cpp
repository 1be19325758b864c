// The solver as its users run it: the real binary in a fresh directory,
// judged by its exit status, its standard output and the files it leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_case.h"
#include "task_fixtures.h"

namespace {

using testing_support::file_entry;
using testing_support::program_case;
using testing_support::stops_with;
using namespace task_fixtures;

// A run on input that exits 0, writes nothing to standard output and leaves
// korlane.out holding listing.
program_case lists(std::string name, std::string input, std::string listing) {
  // The braces fill program_case by position: name, arguments (none here), files placed before the
  // run, exit status, standard output, files expected afterwards. A change to the order of those
  // fields must be followed here.
  return {std::move(name), {}, {{"korlane.in", std::move(input)}}, 0, "",
          {{"korlane.out", std::move(listing)}}};
}

void run_cases(const std::vector<program_case>& rows) {
  testing_support::run_cases(SOLVER_BINARY, rows);
}

// The first line of a listing counts the eligible employees, not the names below it: under budget
// 0 or -5 it is still 4, followed by no name and the total 0. The budget is no ceiling on the
// total either: budget 100 gives 105, so the last name listed may carry the sum past it.
TEST(Solver, WorkedExampleWithBothBudgets) {
  run_cases({
      lists("budget 60", worked_example, worked_example_listing),
      lists("budget 100", worked_example_with_budget("100"),
            crlf({"4", "Ash", "Cedar", "Fir", "Oak", "105"})),
      lists("budget 0 lists nobody", worked_example_with_budget("0"), crlf({"4", "0"})),
      lists("negative budget lists nobody", worked_example_with_budget("-5"), crlf({"4", "0"})),
      lists("byte 26 after the last line reads the same", worked_example + "\x1a",
            worked_example_listing),
      lists("one employee under budget 0 is counted, never listed", nobody_under_budget_zero,
            nobody_under_budget_zero_listing),
  });
}

// A chosen employee stays and its neighbours are cleared. In the chain, the pairs 2 3, 3 4 and 4 5
// give employees 2 to 5 the degrees 1, 2, 2 and 1. Employee 5 goes before 2 and clears 4, then 2
// clears 3, which leaves 1, 2 and 5. Degrees are not lowered as neighbours go: otherwise 3 would
// tie with 2 and, being later, win.
TEST(Solver, SelectionTakesLeastDegreeLaterOfEquals) {
  run_cases({
      lists("one employee, no step even with a self pair",
            crlf({"100", "1", "A 5", "1 1", "0 0"}), crlf({"1", "A", "5"})),
      lists("two in conflict: the later is chosen", crlf({"100", "2", "A 5", "B 7", "1 2", "0 0"}),
            crlf({"1", "B", "7"})),
      lists("two without pairs: both stay", crlf({"100", "2", "A 5", "B 7", "0 0"}),
            crlf({"2", "A", "B", "12"})),
      lists("chain of five: employees 1, 2 and 5 remain",
            crlf({"1000", "5", "E1 1", "E2 2", "E3 3", "E4 4", "E5 5", "2 3", "3 4", "4 5", "0 0"}),
            crlf({"3", "E1", "E2", "E5", "8"})),
      lists("a pair naming one employee twice clears it when chosen",
            crlf({"1000", "3", "A 1", "B 2", "C 3", "3 3", "1 2", "0 0"}), crlf({"1", "B", "2"})),
      lists("a neighbour beyond the first roster-size cells keeps its flag",
            crlf({"1000", "3", "A 1", "B 2", "C 3", "3 1", "3 1", "3 1", "2 1", "2 1", "2 1",
                  "2 3", "0 0"}),
            crlf({"2", "B", "C", "5"})),
      lists("the terminating line's second number counts",
            crlf({"1000", "3", "A 1", "B 2", "C 3", "1 3", "0 3"}), crlf({"2", "A", "B", "3"})),
      lists("terminating 0 0: the later of equals is chosen",
            crlf({"1000", "3", "A 1", "B 2", "C 3", "1 3", "0 0"}), crlf({"2", "B", "C", "5"})),
      lists("pair 2 1 means 1 2", crlf({"100", "2", "A 5", "B 7", "2 1", "0 0"}),
            crlf({"1", "B", "7"})),
      lists("the file ends without a terminating line", crlf({"100", "2", "A 5", "B 7", "1 2"}),
            crlf({"1", "B", "7"})),
  });
}

// A salary once taken is overwritten with 2000, so a dearer one loses to the marker. Elm 2500 is
// taken, becomes 2000, beats Oak 3000 and is taken again: 2500 + 2000 = 4500. After C 100 is
// marked, B 2000 ties with it and wins by number order, twice: 100 + 2000 + 2000 = 4100. Salaries
// keep 16 bits: 70000 - 65536 = 4464.
TEST(Solver, ListingCheapestFirstWithTheSalaryMarker) {
  run_cases({
      lists("salaries above 2000: the second is found again",
            crlf({"10000", "2", "Oak 3000", "Elm 2500", "0 0"}), crlf({"2", "Elm", "Elm", "4500"})),
      lists("salary exactly 2000 found again and again",
            crlf({"10000", "3", "A 2500", "B 2000", "C 100", "0 0"}),
            crlf({"3", "C", "B", "B", "4100"})),
      lists("a negative salary comes first and lowers the total",
            crlf({"100", "3", "A 10", "B -30", "C 5", "0 0"}), crlf({"3", "B", "C", "A", "-15"})),
      lists("equal salaries in number order", crlf({"100", "3", "A 7", "B 7", "C 7", "0 0"}),
            crlf({"3", "A", "B", "C", "21"})),
      lists("an empty name gives an empty line", crlf({"100", "2", " 120", "B 7", "0 0"}),
            crlf({"2", "B", "", "127"})),
      lists("salary 70000 is stored as 4464", crlf({"100000", "1", "A 70000", "0 0"}),
            crlf({"1", "A", "4464"})),
  });
}

// The name part runs to the first space, whatever bytes come before it, so a tab or a lone LF
// belongs to the name; blanks before the number are skipped. Pair numbers keep 8 bits, so 257 -
// 256 names employee 1.
TEST(Solver, RosterLinesAndNames) {
  // 60 bytes pass the 50 that a name keeps; the 105 below also pass the 99 that are held while a
  // name part is read.
  const std::string sixty(60, 'n');
  const std::string hundred_and_five(105, 'x');
  run_cases({
      lists("two spaces before the salary", crlf({"1000", "1", "Ann  300", "0 0"}),
            crlf({"1", "Ann", "300"})),
      lists("a name part of 60 bytes keeps its first 50", crlf({"1000", "1", sixty + " 3", "0 0"}),
            crlf({"1", sixty.substr(0, 50), "3"})),
      lists("a name part beyond 99 bytes is read and dropped",
            crlf({"1000", "1", hundred_and_five + " 3", "0 0"}),
            crlf({"1", hundred_and_five.substr(0, 50), "3"})),
      lists("text behind the numbers is skipped",
            crlf({"1000 budget", "1 employee", "A 3 more", "0 0 end"}), crlf({"1", "A", "3"})),
      lists("a tab and an LF are name bytes", "1000\r\n1\r\nA\tb\nc 3\r\n0 0\r\n",
            "1\r\nA\tb\nc\r\n3\r\n"),
      lists("pair numbers keep their low 8 bits: 257 is employee 1",
            crlf({"100", "2", "A 5", "B 7", "257 2", "0 0"}), crlf({"1", "B", "7"})),
      lists("a pair number above 100 clears nothing",
            crlf({"100", "2", "A 5", "B 7", "1 150", "0 0"}), crlf({"2", "A", "B", "12"})),
  });
}

// The rows need a file system that tells cases apart, where the solver has to find the existing
// name itself. The second row expects the answer under KORLANE.OUT, the name already there.
TEST(Solver, FileNamesMatchWithoutRegardToCase) {
  const std::string input = crlf({"100", "1", "A 5", "0 0"});
  run_cases({
      {"input named in upper case", {}, {{"KORLANE.IN", input}}, 0, "",
       {{"korlane.out", crlf({"1", "A", "5"})}}},
      {"an output file in another case is written over, no second one made",
       {},
       {{"Korlane.In", input}, {"KORLANE.OUT", "old answer"}},
       0,
       "",
       {{"KORLANE.OUT", crlf({"1", "A", "5"})}}},
  });
}

// Numbers missing at the end of the file count as 0, so an empty input is an empty roster; a
// negative roster size reads no employee either.
TEST(Solver, EmptyRosterWritesZeroAndZero) {
  run_cases({
      lists("roster size 0", crlf({"100", "0", "0 0"}), crlf({"0", "0"})),
      lists("roster size 0, budget 60", empty_roster, empty_roster_listing),
      lists("roster size -3", crlf({"100", "-3", "0 0"}), crlf({"0", "0"})),
      lists("empty input file", "", crlf({"0", "0"})),
  });
}

TEST(Solver, InputBeyondTheTablesStopsBeforeTheOutputIsCreated) {
  std::string pairs_100;
  for (int i = 0; i < 100; ++i) pairs_100 += "1 2\r\n";
  // A row "1 2" with its CR LF is 5 bytes, so dropping 5 leaves 99 rows; the terminating line then
  // takes the hundredth place.
  std::string pairs_99 = pairs_100.substr(5);
  std::string self_pairs_51;
  for (int i = 0; i < 51; ++i) self_pairs_51 += "1 1\r\n";
  // A self pair adds 2 to the degree of its employee: 50 rows give exactly 100, while 51 give 102
  // and must stop.
  std::string pairs_50_self = self_pairs_51.substr(5);
  const std::string two = crlf({"100", "2", "A 5", "B 7"});

  // An existing korlane.out stays exactly as it was.
  auto stops = [](std::string name, std::string input, int error) -> program_case {
    // The error number is both the exit status and what stops_with expects. The lambda names its
    // return type because a braced list gives it none to deduce.
    return {std::move(name), {},
            {{"korlane.in", std::move(input)}, {"korlane.out", "earlier answer\r\n"}}, error,
            stops_with(error)};
  };
  run_cases({
      stops("roster size 101", crlf({"100", "101", "A 5", "0 0"}), 201),
      stops("a name part meets CR before its space", crlf({"100", "1", "Ann", "0 0"}), 201),
      stops("a name part meets a 26 before its space", "100\r\n1\r\nAnn\x1a 5\r\n", 201),
      stops("the file ends inside a name part", "100\r\n1\r\nAnn", 201),
      stops("the file ends before the roster", crlf({"100", "2", "A 5"}), 201),
      stops("101 pair rows", two + pairs_100 + "0 0\r\n", 201),
      stops("degree above 100", two + self_pairs_51 + "0 0\r\n", 201),
      stops("a malformed number", crlf({"100", "2x", "A 5", "0 0"}), 106),
      lists("100 pair rows, the terminating one included, fit", two + pairs_99 + "0 0\r\n",
            crlf({"1", "B", "7"})),
      lists("degree exactly 100 fits", two + pairs_50_self + "0 0\r\n",
            crlf({"2", "A", "B", "12"})),
      {"without an existing output file none is created", {},
       {{"korlane.in", crlf({"100", "101", "0 0"})}}, 201, stops_with(201)},
  });
}

// Errors 2 and 5 come from opening a file, 101 from writing: /dev/full opens normally and then
// refuses the bytes. The rows about the output use a valid input, so that nothing else can end the
// run first.
TEST(Solver, FileFailuresEndWithTheirErrorNumbers) {
  run_cases({
      {"no input file", {}, {}, 2, stops_with(2)},
      {"the input is a directory", {}, {{"korlane.in", file_entry::directory()}}, 5,
       stops_with(5)},
      {"the output is a directory", {},
       {{"korlane.in", worked_example}, {"korlane.out", file_entry::directory()}}, 5,
       stops_with(5)},
      {"the output is a full disk", {},
       {{"korlane.in", worked_example}, {"korlane.out", file_entry::symlink_to("/dev/full")}}, 101,
       stops_with(101)},
  });
}

// 60 names of 50 bytes overflow the 128-byte buffer many times over; a file
// size limit of 512 bytes makes a write fail while names are being written.
TEST(Solver, LinesWrittenBeforeAFailureStayInTheFile) {
  // Fields are named here to reach file_size_limit without listing those before it. The expected
  // file is exactly the first 512 bytes of the full listing, so nothing written before the failure
  // may be lost or reordered.
  run_cases({
      {.name = "the output file is cut at 512 bytes",
       .files = {{"korlane.in", long_names_input()}},
       .exit_status = 101,
       .standard_output = stops_with(101),
       .files_after = {{"korlane.out", long_names_listing().substr(0, 512)}},
       .file_size_limit = 512},
  });
}

}  // namespace
