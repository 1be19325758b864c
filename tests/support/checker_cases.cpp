/*
 * Builds the table of checker runs: the files laid out for a run, its arguments, and the exit
 * status and standard output it must give. Small builders write related rows in a compact form,
 * rows() turns them into the program_case values that a test runner takes, and tables() gathers
 * them under names, once per process. Most rows start from one shared problem and change a single
 * thing, so a failing row points at one rule. The order of the checker's own tests matters
 * throughout, since an early rejection hides whatever a later step would find.
 */
#include "checker_cases.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "task_fixtures.h"

namespace checker_cases {

namespace {

using testing_support::expected_output;
using testing_support::file_entry;
using testing_support::file_tree;
using testing_support::program_case;
using testing_support::stops_with;
using namespace task_fixtures;

// A directory under a judged file's name exists but cannot be opened as a file, so it gives error
// 5 where a missing file gives 2.
file_entry directory() { return file_entry::directory(); }

// The three files for the argument "1".
file_tree judged(const file_entry& answer_file, const file_entry& reference_file,
                 const file_entry& problem_file = problem) {
  // The last name is the word "1" set between KORLANE and .OUT; a row with another word has to
  // place its reference itself. Parameters are file entries, so a row can pass text or a directory
  // for any of the three.
  return {{"KORLANE.IN", problem_file},
          {"KORLANE.OUT", answer_file},
          {"KORLANE1.OUT", reference_file}};
}

// One row as the checker's cases are written: the files first, then the
// arguments. The checker writes no file, so every file must stay as placed.
struct checker_row {
  // Names the row by the rule it checks, since many rows differ only in a byte or two.
  std::string name;
  // Both the starting state and, as nothing may change, the state expected after the run.
  file_tree files;
  // Only the first word counts: it selects the reference file. With no word the answer serves as
  // its own reference.
  std::vector<std::string> arguments;
  // Either a verdict, accepted or rejected, or the status of a run that stopped on an error.
  int status;
  // Exact text for a verdict, which is empty unless conflict lines are written, or stops_with for
  // a run that ends in an error.
  expected_output output;
};

// Reorders the fields: checker_row has files before arguments, program_case the other way round.
// The elements of an initializer list are const, so the strings are copied, not moved.
std::vector<program_case> rows(std::initializer_list<checker_row> list) {
  std::vector<program_case> made;
  // The empty braces at the end name no changed files, which makes the run fail if the checker
  // creates or alters one.
  for (const checker_row& row : list)
    made.push_back({row.name, row.arguments, row.files, row.status, row.output, {}});
  return made;
}

// The checks run in this order: the two counts, then the listed lines one by one, then the totals.
// In the second row the counts 2 and 3 differ, so the conflict of Cy and Gus writes no line. Both
// totals are compared with the sum: Cy 30 and Eve 50 make 80, and 81 on either side rejects.
std::vector<program_case> every_exit_of_the_verdict() {
  // A listed or roster line that is missing, or has no salary after a space, rejects with no
  // output. Only a number that is present but malformed stops the run, as the rows for 106 show.
  return rows({
      {"accepted", judged(cy_eve, reference(2, "80")), {"1"}, accepted, ""},
      {"counts differ: rejected before any listed line, even a conflicting one",
       judged(answer({"Cy 30", "Gus 70"}, "100"), reference(3, "100")), {"1"}, rejected, ""},
      {"a listed name alone on its line",
       judged(crlf({"2", "Cy 30", "Eve", "80"}), reference(2, "80")), {"1"}, rejected, ""},
      {"a listed name and one space, no salary",
       judged(crlf({"2", "Cy 30", "Eve ", "80"}), reference(2, "80")), {"1"}, rejected, ""},
      {"a tab is no separator",
       judged(crlf({"2", "Cy 30", "Eve\t50", "80"}), reference(2, "80")), {"1"}, rejected, ""},
      {"the answer ends before its count of listed lines",
       judged("2\r\nCy 30\r\n", reference(2, "80")), {"1"}, rejected, ""},
      {"fewer listed lines than the count: a total alone is no listed line",
       judged(crlf({"2", "Cy 30", "30"}), reference(2, "30")), {"1"}, rejected, ""},
      {"a listed name not in the roster",
       judged(answer({"Cy 30", "Zed 50"}, "80"), reference(2, "80")), {"1"}, rejected, ""},
      {"a listed salary differs from the roster's",
       judged(answer({"Cy 30", "Eve 51"}, "81"), reference(2, "81")), {"1"}, rejected, ""},
      {"a conflict: its line comes before the rejection",
       judged(answer({"Cy 30", "Gus 70"}, "100"), reference(2, "100")), {"1"}, rejected,
       "3 7\r\n"},
      {"the answer's total differs from the sum",
       judged(answer({"Cy 30", "Eve 50"}, "81"), reference(2, "80")), {"1"}, rejected, ""},
      {"the reference's total differs from the sum",
       judged(cy_eve, reference(2, "81")), {"1"}, rejected, ""},
      {"a roster line with no space after the name",
       judged(cy_eve, reference(2, "80"), crlf({"1000", "2", "Ann 120", "Bob", "0 0"})), {"1"},
       rejected, ""},
      {"a roster line with nothing after the space",
       judged(cy_eve, reference(2, "80"), crlf({"1000", "2", "Ann 120", "Bob ", "0 0"})), {"1"},
       rejected, ""},
      {"a roster line whose salary follows a tab",
       judged(cy_eve, reference(2, "80"), crlf({"1000", "2", "Ann\t120", "Bob 75", "0 0"})),
       {"1"}, rejected, ""},
      {"the problem input ends before its roster size of lines",
       judged(cy_eve, reference(2, "80"), crlf({"1000", "3", "Ann 120", "Bob 75"})), {"1"},
       rejected, ""},
  });
}

// Files are opened in the order problem, answer, reference. The rows prove it by placing a
// directory and leaving the later files out: error 5, not 2, shows that the directory was reached
// first.
std::vector<program_case> files_that_cannot_be_opened() {
  // Contents are valid here, so that only the opening can decide a row.
  const std::string answer_text = cy_eve;
  const std::string reference_text = reference(2, "80");
  // A missing file ends with the status of a rejection and still reports error 2. The word "/1"
  // would make KORLANE/1.OUT, and that file is really there, yet the run must stop with 3 as it
  // does when the directory is missing.
  return rows({
      {"no problem input", {{"KORLANE.OUT", answer_text}, {"KORLANE1.OUT", reference_text}},
       {"1"}, rejected, stops_with(2)},
      {"no answer", {{"KORLANE.IN", problem}, {"KORLANE1.OUT", reference_text}}, {"1"},
       rejected, stops_with(2)},
      {"no reference answer", {{"KORLANE.IN", problem}, {"KORLANE.OUT", answer_text}}, {"1"},
       rejected, stops_with(2)},
      // Access denied would read as acceptance; it exits with 1 instead.
      {"the problem input is a directory: access denied",
       judged(answer_text, reference_text, directory()), {"1"}, 1, stops_with(5)},
      {"the problem input is opened first",
       {{"KORLANE.IN", directory()}}, {"1"}, 1, stops_with(5)},
      {"the answer is opened second",
       {{"KORLANE.IN", problem}, {"KORLANE.OUT", directory()}}, {"1"}, 1, stops_with(5)},
      {"the reference answer is opened third",
       judged(answer_text, directory()), {"1"}, 1, stops_with(5)},
      {"a word with a slash leads through a missing directory",
       judged(answer_text, reference_text), {"/x"}, 3, stops_with(3)},
      {"a word with a slash never leaves the directory",
       {{"KORLANE.IN", problem}, {"KORLANE.OUT", answer_text}, {"KORLANE", directory()},
        {"KORLANE/1.OUT", reference_text}},
       {"/1"}, 3, stops_with(3)},
  });
}

// A number ends at a blank or at the line's end, so text joined to it is malformed while text
// after a blank is ignored: "50!" stops, "30 first" does not. Many inputs break off right after
// the bad number, because nothing behind it is read.
std::vector<program_case> malformed_numbers_stop_with_106() {
  const std::string ok_reference = reference(2, "80");
  // Cutting 6 bytes removes "1000" and its CR LF from the shared problem, and the new first line
  // takes their place. In " Ann 120" the name ends at the first space and is empty, which leaves
  // "Ann" where the salary should be.
  return rows({
      {"budget", judged(cy_eve, ok_reference, "1000x\r\n" + problem.substr(6)), {"1"}, 106,
       stops_with(106)},
      {"roster size", judged(cy_eve, ok_reference, crlf({"1000", "8.0"})), {"1"}, 106,
       stops_with(106)},
      {"roster salary", judged(cy_eve, ok_reference, crlf({"1000", "1", "Ann 1,20"})), {"1"},
       106, stops_with(106)},
      {"a roster line that begins with a space reads its name as the salary",
       judged(cy_eve, ok_reference, crlf({"1000", "1", " Ann 120", "0 0"})), {"1"}, 106,
       stops_with(106)},
      {"pair", judged(cy_eve, ok_reference, with_pairs({"3 7", "5 x", "0 0"})), {"1"}, 106,
       stops_with(106)},
      {"answer count", judged("2a\r\n", ok_reference), {"1"}, 106, stops_with(106)},
      {"listed salary joined to text",
       judged(answer({"Cy 30", "Eve 50!"}, "80"), ok_reference), {"1"}, 106, stops_with(106)},
      {"answer total", judged(answer({"Cy 30", "Eve 50"}, "$8G"), ok_reference), {"1"}, 106,
       stops_with(106)},
      {"reference count", judged(cy_eve, "+-2\r\n"), {"1"}, 106, stops_with(106)},
      {"reference total", judged(cy_eve, reference(2, "80-")), {"1"}, 106, stops_with(106)},
  });
}

// Each listed employee is compared with those listed before it, and the earlier one is written
// first: Gus after Cy gives "3 7", Cy after Gus gives "7 3", however the pair itself was written.
std::vector<program_case> conflict_lines_name_the_earlier_listed_employee_first() {
  // All conflicts of one listed line are written before the run ends, but no later line is looked
  // at: with Cy, Gus, Eve the conflict of 5 and 7 stays unreported. A repeated employee meets
  // itself among the earlier ones, so Dee twice is accepted until a pair 4 4 forbids it.
  return rows({
      {"3, 5 and 7 listed: both conflicts of 7 are written",
       judged(answer({"Cy 30", "Eve 50", "Gus 70"}, "150"), reference(3, "150")), {"1"},
       rejected, "3 7\r\n5 7\r\n"},
      {"the pair written 7 3",
       judged(answer({"Cy 30", "Gus 70"}, "100"), reference(2, "100"),
              with_pairs({"7 3", "0 0"})),
       {"1"}, rejected, "3 7\r\n"},
      {"7 listed before 3",
       judged(answer({"Gus 70", "Cy 30"}, "100"), reference(2, "100")), {"1"}, rejected,
       "7 3\r\n"},
      {"the run ends at the first conflicting line",
       judged(answer({"Cy 30", "Gus 70", "Eve 50"}, "150"), reference(3, "150")), {"1"},
       rejected, "3 7\r\n"},
      {"a wrong salary is found before the conflict and writes no line",
       judged(answer({"Cy 30", "Gus 71"}, "101"), reference(2, "101")), {"1"}, rejected, ""},
      {"an employee listed twice counts twice",
       judged(answer({"Dee 40", "Ann 120", "Dee 40"}, "200"), reference(3, "200")), {"1"},
       accepted, ""},
      {"an employee listed twice with its pair with itself",
       judged(answer({"Dee 40", "Ann 120", "Dee 40"}, "200"), reference(3, "200"),
              with_pairs({"4 4", "0 0"})),
       {"1"}, rejected, "4 4\r\n"},
      {"conflicting employees not both listed",
       judged(answer({"Ann 120", "Cy 30", "Eve 50", "Hal 80"}, "280"), reference(4, "280")),
       {"1"}, accepted, ""},
  });
}

// Numbers outside 1 to 100 have no cell in the matrix and are passed over without an error. Unlike
// the solver, which keeps 8 bits of a pair number, the checker keeps 16: 65537 - 65536 = 1, so
// "65537 2" is the pair of Ann and Bob.
std::vector<program_case> pairs_outside_the_matrix_forbid_nothing() {
  // 120 + 75 = 195, so acceptance depends on the pairs alone.
  const std::string ann_bob = answer({"Ann 120", "Bob 75"}, "195");
  return rows({
      {"numbers 0, -1, 101 and beyond",
       judged(ann_bob, reference(2, "195"),
              with_pairs({"1 101", "101 1", "2 0", "0 0", "-1 2", "32767 -32768", "0 0"})),
       {"1"}, accepted, ""},
      {"a pair number keeps its low 16 bits: 65537 is employee 1",
       judged(ann_bob, reference(2, "195"), with_pairs({"65537 2", "0 0"})), {"1"}, rejected,
       "1 2\r\n"},
      {"lines after the terminating line are pairs too",
       judged(ann_bob, reference(2, "195"), with_pairs({"0 0", "2 1"})), {"1"}, rejected,
       "1 2\r\n"},
  });
}

// Whether a pair was read shows in the verdict: Cy and Gus are rejected with "3 7" when it was and
// accepted when it was not.
std::vector<program_case> problem_input_reading() {
  // Salaries 30 and 70 make the right total of 100, so only the pair 3 7 can reject this answer.
  const std::string cy_gus = answer({"Cy 30", "Gus 70"}, "100");
  const std::string ref = reference(2, "100");
  // Cutting 7 bytes drops "1000", its CR LF and the 8, and keeps the line end for the text put
  // behind the roster size. A pair may span two lines: "3" followed by "7 1" is 3 7. With roster
  // size 0 or -3 the next line is already a pair, not an employee.
  return rows({
      {"no pair lines at all", judged(cy_gus, ref, roster_lines), {"1"}, accepted, ""},
      {"a byte 26 after the last line", judged(cy_gus, ref, problem + "\x1a"), {"1"}, rejected,
       "3 7\r\n"},
      {"the last line without its line end",
       judged(cy_gus, ref, roster_lines + "3 7\r\n0 0"), {"1"}, rejected, "3 7\r\n"},
      {"blank lines after the last pair", judged(cy_gus, ref, problem + "  \r\n\r\n"), {"1"},
       rejected, "3 7\r\n"},
      {"a pair line with a third number", judged(cy_gus, ref, with_pairs({"3 7 5", "0 0"})),
       {"1"}, rejected, "3 7\r\n"},
      {"a pair line with one number takes the next line's first",
       judged(cy_gus, ref, with_pairs({"3", "7 1", "0 0"})), {"1"}, rejected, "3 7\r\n"},
      {"empty lines before the budget and the roster size, text behind them",
       judged(cy_gus, ref, "\r\n1000 budget\r\n\r\n8 employees" + problem.substr(7)), {"1"},
       rejected, "3 7\r\n"},
      {"roster size 0 reads no roster line: an empty answer is accepted",
       judged("0\r\n0\r\n", reference(0, "0"), crlf({"1000", "0", "1 2", "0 0"})), {"1"},
       accepted, ""},
      {"roster size -3 reads no roster line: no name is found",
       judged(answer({"Ann 120"}, "120"), reference(1, "120"), crlf({"1000", "-3", "1 2"})),
       {"1"}, rejected, ""},
  });
}

// A number missing at the end of a file reads as 0, so an empty answer equals a count of 0 and a
// total of 0, but not a total of 5. A count of 0 or less reads no listed line.
std::vector<program_case> answer_and_reference_layouts() {
  // The reference's listed lines are passed over unread, so "a" and "b" can stand there; only its
  // count and total matter. Before a total, empty lines are skipped, but before a listed line they
  // become part of the name: CR LF and "Eve" together match nobody in the roster.
  return rows({
      {"both counts 0", judged("0\r\n0\r\n", reference(0, "0")), {"1"}, accepted, ""},
      {"an answer of the count line alone", judged("0\r\n", reference(0, "0")), {"1"}, accepted,
       ""},
      {"an empty answer file", judged("", reference(0, "0")), {"1"}, accepted, ""},
      {"an empty answer file against a reference total of 5", judged("", reference(0, "5")),
       {"1"}, rejected, ""},
      {"equal negative counts read no listed line", judged("-2\r\n0\r\n", "-2\r\n0\r\n"), {"1"},
       accepted, ""},
      {"text behind the numbers is ignored",
       judged(crlf({"2 names", "Cy 30 first", "Eve  50", "80 in all", "more"}),
              crlf({"2 x", "a", "b", "80 y"})),
       {"1"}, accepted, ""},
      {"empty lines before the totals",
       judged(crlf({"2", "Cy 30", "Eve 50", "", "80"}), crlf({"2", "a", "b", "", "80"})), {"1"},
       accepted, ""},
      {"an empty listed line makes CR and LF name bytes",
       judged(crlf({"2", "Cy 30", "", "Eve 50", "80"}), reference(2, "80")), {"1"}, rejected,
       ""},
  });
}

// Counts, salaries and totals are compared in 16 bits, so values that differ by 65536 are equal:
// 60000 - 65536 = -5536, 125536 - 65536 = 60000, 70000 - 65536 = 4464, and 65535 is -1.
std::vector<program_case> sixteen_bit_numbers() {
  // Two salaries that each fit in 16 signed bits, 30000, while their sum of 60000 does not.
  const std::string two_rich = crlf({"0", "2", "Ida 30000", "Jon 30000", "0 0"});
  const std::string both = answer({"Ida 30000", "Jon 30000"}, "60000");
  // The size limit is tested after the cut to 16 bits: 65636 becomes 100, which is allowed, so the
  // run goes on and rejects for want of roster lines instead of stopping with 201.
  return rows({
      {"the sum wraps: 60000 against -5536",
       judged(both, reference(2, "-5536"), two_rich), {"1"}, accepted, ""},
      {"the sum wraps: -5536 against 60000",
       judged(answer({"Ida 30000", "Jon 30000"}, "-5536"), reference(2, "60000"), two_rich),
       {"1"}, accepted, ""},
      {"the sum is not 60000 in 32 bits either: 125536 has the same low bits",
       judged(both, reference(2, "125536"), two_rich), {"1"}, accepted, ""},
      {"a total of 60001 does not match",
       judged(both, reference(2, "60001"), two_rich), {"1"}, rejected, ""},
      {"a roster salary of 70000 is 4464",
       judged(answer({"Ann 4464"}, "4464"), reference(1, "70000"),
              crlf({"70000", "1", "Ann 70000", "0 0"})),
       {"1"}, accepted, ""},
      {"a listed salary of -1 matches 65535",
       judged(answer({"Ann -1"}, "65535"), reference(1, "-1"),
              crlf({"0", "1", "Ann 65535", "0 0"})),
       {"1"}, accepted, ""},
      {"counts 65537 and 1 are equal",
       judged(crlf({"65537", "Cy 30", "30"}), reference(1, "30")), {"1"}, accepted, ""},
      {"a roster size of 65537 is 1",
       judged(answer({"Ann 120"}, "120"), reference(1, "120"),
              crlf({"1000", "65537", "Ann 120", "0 0"})),
       {"1"}, accepted, ""},
      {"a roster size of 65636 is 100: no stop, its missing roster lines reject",
       judged("", reference(0, "0"), crlf({"1000", "65636"})), {"1"}, rejected, ""},
  });
}

// Names are compared on at most 15 bytes, and the search takes the first match. A shorter name has
// to agree in full: neither "An" nor "Anne" finds Ann.
std::vector<program_case> names_are_their_first_fifteen_bytes_with_case_counting() {
  // "Bartholomew-Smi" is exactly 15 bytes, so the first two employees have the same name once cut.
  const std::string long_names =
      crlf({"0", "3", "Bartholomew-Smithers 10", "Bartholomew-Smi 20", "Ann\tLee 5", "0 0"});
  // Listing "Bartholomew-Smi 20" finds employee 1, whose salary is 10, and is rejected although
  // employee 2 fits. The same holds for Ann 99 behind Ann 120. CR and LF before a name count as
  // its bytes, so the joined line matches only because roster and answer both have it.
  return rows({
      {"a name in other letter case is not found",
       judged(answer({"cy 30"}, "30"), reference(1, "30")), {"1"}, rejected, ""},
      {"a prefix of a name is not found",
       judged(answer({"An 120"}, "120"), reference(1, "120")), {"1"}, rejected, ""},
      {"a name with a byte more is not found",
       judged(answer({"Anne 120"}, "120"), reference(1, "120")), {"1"}, rejected, ""},
      {"a long listed name matches on its first 15 bytes",
       judged(answer({"Bartholomew-SmiXYZ 10"}, "10"), reference(1, "10"), long_names), {"1"},
       accepted, ""},
      {"two roster names cut to one: the first is found",
       judged(answer({"Bartholomew-Smi 20"}, "20"), reference(1, "20"), long_names), {"1"},
       rejected, ""},
      {"a tab is a name byte", judged(answer({"Ann\tLee 5"}, "5"), reference(1, "5"), long_names),
       {"1"}, accepted, ""},
      {"duplicate roster names: the first entry's salary counts",
       judged(answer({"Ann 120"}, "120"), reference(1, "120"),
              crlf({"0", "2", "Ann 120", "Ann 99", "0 0"})),
       {"1"}, accepted, ""},
      {"duplicate roster names: the second entry's salary is never compared",
       judged(answer({"Ann 99"}, "99"), reference(1, "99"),
              crlf({"0", "2", "Ann 120", "Ann 99", "0 0"})),
       {"1"}, rejected, ""},
      {"an empty roster line before a roster line joins it into one name",
       judged("1\r\n\r\nAnn 120\r\n120\r\n", reference(1, "120"),
              "0\r\n1\r\n\r\nAnn 120\r\n0 0\r\n"),
       {"1"}, accepted, ""},
      {"a roster line beginning with two spaces has an empty name, read once",
       judged(crlf({"1", " 7", "7"}), reference(1, "7"), crlf({"0", "1", "  7", "0 0"})), {"1"},
       accepted, ""},
  });
}

// The reference name is KORLANE, the first word and .OUT. With no word that is KORLANE.OUT, the
// answer itself, so counts and totals agree by themselves, but conflicts and the sum are still
// checked: Cy and Eve make 80, and a total of 81 rejects.
std::vector<program_case> reference_answer_named_by_the_first_word() {
  const std::string reference_text = reference(2, "80");
  // KORLANE and 75 bytes make 82, past the limit of 79: 72 bytes of the word remain and .OUT is
  // lost altogether.
  const std::string long_word(75, 'w');
  return rows({
      {"no word: the answer is its own reference",
       {{"KORLANE.IN", problem}, {"KORLANE.OUT", cy_eve}}, {}, accepted, ""},
      {"no word: a conflict is still found",
       {{"KORLANE.IN", problem}, {"KORLANE.OUT", answer({"Cy 30", "Gus 70"}, "100")}}, {},
       rejected, "3 7\r\n"},
      {"no word: the answer's own total must match",
       {{"KORLANE.IN", problem}, {"KORLANE.OUT", answer({"Cy 30", "Eve 50"}, "81")}}, {},
       rejected, ""},
      {"word 12",
       {{"KORLANE.IN", problem}, {"KORLANE.OUT", cy_eve}, {"KORLANE12.OUT", reference_text}},
       {"12"}, accepted, ""},
      {"word 12 does not read KORLANE1.OUT",
       {{"KORLANE.IN", problem}, {"KORLANE.OUT", cy_eve}, {"KORLANE1.OUT", reference_text}},
       {"12"}, rejected, stops_with(2)},
      {"a word that is no number, and later words unused",
       {{"KORLANE.IN", problem}, {"KORLANE.OUT", cy_eve}, {"KORLANEtest.OUT", reference_text}},
       {"test", "9"}, accepted, ""},
      {"a built name is cut to 79 bytes",
       {{"KORLANE.IN", problem},
        {"KORLANE.OUT", cy_eve},
        {"KORLANE" + long_word.substr(0, 72), reference_text}},
       {long_word}, accepted, ""},
  });
}

// The name built from the word is matched in the same way as the fixed names, so "a" finds
// KORLANEA.OUT.
std::vector<program_case> file_names_match_without_regard_to_case() {
  return rows({
      {"all three in lower case",
       {{"korlane.in", problem}, {"korlane.out", cy_eve}, {"korlane3.out", reference(2, "80")}},
       {"3"}, accepted, ""},
      {"mixed case, and a word in lower case",
       {{"Korlane.In", problem}, {"KorLane.Out", cy_eve}, {"KORLANEA.OUT", reference(2, "80")}},
       {"a"}, accepted, ""},
  });
}

// The solver's korlane.out is the count of eligible employees, their names
// alone and the total: the checker's layout only when it lists nobody.
std::vector<program_case> solver_output_is_rejected_when_it_lists_anyone() {
  // With equal counts the first listed line decides: a bare name has no salary and rejects. When
  // nobody is listed under a count of 1, the total stands where the listed line is expected and
  // fails in the same way. Only a count of 0 goes straight on to the total.
  return rows({
      {"first number 4, reference count 4",
       judged(worked_example_listing, reference(4, "65"), worked_example), {"1"}, rejected, ""},
      {"first number 4, reference count 3",
       judged(worked_example_listing, reference(3, "65"), worked_example), {"1"}, rejected, ""},
      {"first number 1, nobody listed under budget 0",
       judged(nobody_under_budget_zero_listing, reference(1, "0"), nobody_under_budget_zero),
       {"1"}, rejected, ""},
      {"an empty roster: 0 and 0", judged(empty_roster_listing, reference(0, "0"), empty_roster),
       {"1"}, accepted, ""},
  });
}

// The roster, the conflict matrix and the chosen-list hold 100 employees; a
// problem or an answer beyond them stops with 201.
std::vector<program_case> beyond_one_hundred_employees() {
  // Left without a terminating line, so that each row can add its own pairs behind the roster.
  std::string hundred = crlf({"0", "100"});
  std::vector<std::string> all_listed;
  // Employee i earns i, so the total of all is 100 * 101 / 2 = 5050, well inside 16 bits.
  for (int i = 1; i <= 100; ++i) {
    std::string line = "E" + std::to_string(i) + " " + std::to_string(i);
    hundred += line + "\r\n";
    all_listed.push_back(line);
  }
  const std::string all = answer(all_listed, "5050");
  // The pair 100 100 forbids nothing while E100 is listed once, and rejects when it is listed
  // twice. The counts are compared before the limit is tested: 101 against 102 is a rejection, 101
  // against 101 stops with 201. In the roster of 101 the line "Ann" has no salary and would reject
  // if it were read.
  return rows({
      {"100 employees, all listed", judged(all, reference(100, "5050"), hundred + "0 0\r\n"),
       {"1"}, accepted, ""},
      {"the last cell of the matrix",
       judged(all, reference(100, "5050"), hundred + crlf({"100 100", "0 0"})), {"1"}, accepted,
       ""},
      {"the last cell of the matrix with the last employee listed twice",
       judged(answer({"E100 100", "E100 100"}, "200"), reference(2, "200"),
              hundred + crlf({"100 100", "0 0"})),
       {"1"}, rejected, "100 100\r\n"},
      {"roster size 101 stops before its first roster line",
       judged(cy_eve, reference(2, "80"), crlf({"1000", "101", "Ann"})), {"1"}, 201,
       stops_with(201)},
      {"counts of 101 stop before the first listed line",
       judged("101\r\n", reference(101, "0")), {"1"}, 201, stops_with(201)},
      {"counts of 101 and 102 differ first", judged("101\r\n", reference(102, "0")), {"1"},
       rejected, ""},
  });
}

// Conflict lines wait in the 128-byte buffer; when they outgrow it the write
// happens at once and a failing standard output stops with 101.
std::vector<program_case> failed_write_to_standard_output() {
  // A run ends at its first conflicting line, so all 29 lines come from one listed employee. At
  // five bytes or more each they take at least 145, which cannot wait in the buffer until the end.
  const many_conflicts thirty = thirty_in_conflict();
  const file_tree files = judged(thirty.answer, reference(30, "30"), thirty.problem);
  std::vector<program_case> made = rows({
      {"29 conflict lines, written as the buffer fills", files, {"1"}, rejected,
       thirty.conflict_lines},
      {"29 conflict lines to a full standard output", files, {"1"}, 101, ""},
  });
  // checker_row has no field for the stream, so it is set afterwards on the last row. The row for
  // the full device has to stay last, or another run would be redirected. Its expected output is
  // empty because the device keeps nothing.
  made.back().standard_streams = testing_support::output_to::full_device;
  return made;
}

}  // namespace

// The tables are made on the first call and live until the program ends, so callers may keep
// references into them.
const std::vector<table>& tables() {
  // A builder that is not entered here is never run; the name beside each one is what identifies
  // its rows to the caller.
  static const std::vector<table> all = {
      {"EveryExitOfTheVerdict", every_exit_of_the_verdict()},
      {"FilesThatCannotBeOpened", files_that_cannot_be_opened()},
      {"MalformedNumbersStopWith106", malformed_numbers_stop_with_106()},
      {"ConflictLinesNameTheEarlierListedEmployeeFirst",
       conflict_lines_name_the_earlier_listed_employee_first()},
      {"PairsOutsideTheMatrixForbidNothing", pairs_outside_the_matrix_forbid_nothing()},
      {"ProblemInputReading", problem_input_reading()},
      {"AnswerAndReferenceLayouts", answer_and_reference_layouts()},
      {"SixteenBitNumbers", sixteen_bit_numbers()},
      {"NamesAreTheirFirstFifteenBytesWithCaseCounting",
       names_are_their_first_fifteen_bytes_with_case_counting()},
      {"ReferenceAnswerNamedByTheFirstWord", reference_answer_named_by_the_first_word()},
      {"FileNamesMatchWithoutRegardToCase", file_names_match_without_regard_to_case()},
      {"SolverOutputIsRejectedWhenItListsAnyone", solver_output_is_rejected_when_it_lists_anyone()},
      {"BeyondOneHundredEmployees", beyond_one_hundred_employees()},
      {"FailedWriteToStandardOutput", failed_write_to_standard_output()},
  };
  return all;
}

}  // namespace checker_cases
