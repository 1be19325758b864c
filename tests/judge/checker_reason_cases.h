// Each way the checker can end its run on an answer and the judges' files,
// with the verdict and the message the harness gives for it. Shared by the
// test of run_checker and the test of the judge binary, so that both paths
// give the same reason for the same files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crlf_lines.h"

namespace testing_support {

// Each case is a full set of input files with the exact result. The verdict is compared by name
// and the message as a whole, so a change to the harness's wording has to be made here too.
struct checker_reason_case {
  const char* name;
  std::string problem_input;
  // std::nullopt and an empty string are different cases: the first writes no file and gives a
  // presentation error with Runtime error 002, the second would write an empty file.
  std::optional<std::string> answer;  // none: no answer file
  std::string reference;
  const char* verdict;  // AC, WA, PE or JE
  // The whole message; the location of an error stop line is written
  // XXXX:XXXX, as it names a line of the checker's source.
  const char* message;
};

// The message with the location of each error stop line made XXXX:XXXX.
inline std::string masked_location(std::string message) {
  // Used only for its length of 21 characters: NNN holds the place of a three-digit error number,
  // so the location starts 21 characters after the R.
  constexpr std::string_view lead = "Runtime error NNN at ";
  // Capital letters only. A location with lower-case digits stays unmasked, and the comparison
  // with the expected message then fails.
  auto is_hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
  // The search goes on one character after each find, so a message with several stop lines has
  // them all looked at. A replacement puts 9 characters in place of 9, which leaves the later
  // positions as they were.
  for (std::size_t at = message.find("Runtime error "); at != std::string::npos;
       at = message.find("Runtime error ", at + 1)) {
    std::size_t location = at + lead.size();
    // The length test has to come first: with location + 9 inside the message, compare and the
    // indexing below stay within it. Looking for " at " right before the location checks that the
    // number takes three characters; in "Runtime error 16 at 1A2B:0031." the word sits one place
    // earlier and the find is skipped. location is at least 21, so location - 4 cannot wrap.
    if (message.size() < location + 9 || message.compare(location - 4, 4, " at ") != 0) continue;
    bool hexadecimal = true;
    // Index 4 must be the colon and the other eight characters digits, so 1A2B:0031 is masked. One
    // mismatch leaves the flag false for the rest of the loop, and the text remains as it was.
    for (std::size_t i = 0; i < 9; ++i) {
      hexadecimal =
          hexadecimal && (i == 4 ? message[location + i] == ':' : is_hex(message[location + i]));
    }
    if (hexadecimal) message.replace(location, 9, "XXXX:XXXX");
  }
  return message;
}

// Three employees, Ann and Bob in conflict.
inline const std::string roster = crlf({"60", "3", "Ann 10", "Bob 20", "Cy 30", "1 2", "0 0"});
// The listed salaries give 10 + 30 = 40, within the budget of 60. Some cases use a reference with
// "-" for its listed lines, as their verdicts rest on its count and total and not on its names.
inline const std::string reference = crlf({"2", "Ann 10", "Cy 30", "40"});
// Cy conflicts with both others.
inline const std::string roster_with_three_pairs =
    crlf({"60", "3", "Ann 10", "Bob 20", "Cy 30", "1 3", "2 3", "0 0"});

inline const std::vector<checker_reason_case> checker_reason_cases = {
    {"accepted", roster, crlf({"2", "Cy 30", "Ann 10", "40"}), reference, "AC", "accepted"},
    {"counts differ", roster, crlf({"1", "Ann 10", "10"}), reference, "WA",
     "count: the answer lists 1, the reference 2"},
    {"unknown name", roster, crlf({"2", "Ann 10", "Cyd 30", "40"}), reference, "WA",
     "answer line 3: Cyd is not in the roster"},
    {"name in another letter case", roster, crlf({"2", "ann 10", "Cy 30", "40"}), reference, "WA",
     "answer line 2: ann is not in the roster"},
    {"wrong salary", roster, crlf({"2", "Ann 10", "Cy 31", "41"}), reference, "WA",
     "answer line 3: salary of Cy is 31, the roster says 30"},
    {"conflict", roster, crlf({"2", "Ann 10", "Bob 20", "30"}), reference, "WA",
     "answer line 3: Bob conflicts with Ann; conflict lines: 1 2"},
    {"conflict with two earlier lines", roster_with_three_pairs,
     crlf({"3", "Ann 10", "Bob 20", "Cy 30", "60"}), crlf({"3", "-", "-", "-", "60"}), "WA",
     "answer line 4: Cy conflicts with Ann and Bob; conflict lines: 1 3, 2 3"},
    {"answer total", roster, crlf({"2", "Ann 10", "Cy 30", "41"}), reference, "WA",
     "total: the answer says 41, the listed salaries sum to 40"},
    {"reference total", roster, crlf({"2", "Ann 10", "Cy 30", "40"}), crlf({"2", "-", "-", "41"}),
     "WA", "the reference's total 41 differs from the sum 40"},
    {"listed line without a space", roster, crlf({"2", "Ann 10", "Cy", "40"}), reference, "WA",
     "answer line 3: listed line 2 of 2 has no space and salary: \"Cy\""},
    {"listed line without a salary", roster, crlf({"2", "Ann 10", "Cy ", "40"}), reference, "WA",
     "answer line 3: listed line 2 of 2 has no salary after the space: \"Cy "
     "\""},
    {"fewer listed lines than the count", roster, crlf({"2", "Ann 10", "10"}), reference, "WA",
     "answer line 3: listed line 2 of 2 has no space and salary: \"10\" (fewer "
     "listed lines "
     "than the count?)"},
    {"answer ends early", roster, crlf({"2", "Ann 10"}), reference, "WA",
     "the answer ends before listed line 2 of 2"},
    {"line ends of LF alone", roster, "2\nAnn 10\nCy 30\n40\n", reference, "WA",
     "the answer ends before listed line 1 of 2; hint: the answer's lines end "
     "with LF alone, "
     "the checker reads CR LF"},
    {"malformed count", roster, crlf({"two"}), reference, "PE",
     "answer line 1: malformed number \"two\" where the count should be "
     "(Runtime error 106 at "
     "XXXX:XXXX.)"},
    {"malformed salary", roster, crlf({"2", "Ann 1O", "Cy 30", "40"}), reference, "PE",
     "answer line 2: malformed number \"1O\" where the salary of listed line 1 "
     "should be "
     "(Runtime error 106 at XXXX:XXXX.)"},
    {"malformed total", roster, crlf({"2", "Ann 10", "Cy 30", "4O"}), reference, "PE",
     "answer line 4: malformed number \"4O\" where the total should be "
     "(Runtime error 106 at "
     "XXXX:XXXX.)"},
    {"no answer file", roster, std::nullopt, reference, "PE",
     "no answer file written (Runtime error 002 at XXXX:XXXX.)"},
    {"malformed reference count", roster, crlf({"2", "Ann 10", "Cy 30", "40"}), crlf({"two"}), "JE",
     "the judges' files: reference line 1: malformed number \"two\" where the "
     "count should be "
     "(Runtime error 106 at XXXX:XXXX.)"},
    {"malformed reference total", roster, crlf({"1", "Cy 30", "30"}), crlf({"1", "Solo 50", "5O"}),
     "JE",
     "the judges' files: reference line 3: malformed number \"5O\" where the "
     "total should be "
     "(Runtime error 106 at XXXX:XXXX.)"},
    {"malformed budget", crlf({"6O", "1", "Ann 10", "0 0"}), crlf({"1", "Ann 10", "10"}),
     crlf({"1", "-", "10"}), "JE",
     "the judges' files: problem input line 1: malformed number \"6O\" where "
     "the budget should "
     "be (Runtime error 106 at XXXX:XXXX.)"},
    {"malformed roster salary", crlf({"60", "1", "Ann ten", "0 0"}), crlf({"1", "Ann 10", "10"}),
     crlf({"1", "-", "10"}), "JE",
     "the judges' files: problem input line 3: malformed number \"ten\" where "
     "the salary of "
     "roster line 1 should be (Runtime error 106 at XXXX:XXXX.)"},
    {"malformed pair", crlf({"60", "1", "Ann 10", "1 x", "0 0"}), crlf({"1", "Ann 10", "10"}),
     crlf({"1", "-", "10"}), "JE",
     "the judges' files: problem input line 4: malformed number \"x\" where a "
     "conflict pair "
     "should be (Runtime error 106 at XXXX:XXXX.)"},
    {"roster line without its salary", crlf({"60", "3", "Ann 10", "Bob", "Cy 30", "0 0"}),
     crlf({"2", "Ann 10", "Cy 30", "40"}), reference, "JE",
     "the judges' files: problem input line 4: roster line 2 of 3 has no space "
     "and salary: "
     "\"Bob\""},
    {"problem input ends early", crlf({"60", "3", "Ann 10"}), crlf({"1", "Ann 10", "10"}),
     crlf({"1", "-", "10"}), "JE",
     "the judges' files: the problem input ends before roster line 2 of 3"},
    {"roster beyond the checker's tables", crlf({"60", "300"}), crlf({"0", "0"}), crlf({"0", "0"}),
     "JE",
     "the judges' files: problem input line 2: the roster size 300 is beyond "
     "the checker's 100 "
     "employees (Runtime error 201 at XXXX:XXXX.)"},
    {"counts beyond the checker's tables", roster, crlf({"200"}), crlf({"200"}), "JE",
     "the judges' files: the answer and the reference both list 200 lines, "
     "beyond the "
     "checker's 100 (Runtime error 201 at XXXX:XXXX.)"},
};

}  // namespace testing_support
