// Fixtures shared by the whole-program tests: the worked example, a problem
// for the checker, and inputs whose output outgrows the programs' 128-byte
// buffer. Every line ends in CR LF unless a test says otherwise.
#pragma once

#include <string>
#include <vector>

#include "crlf_lines.h"

namespace task_fixtures {

using testing_support::crlf;

// The worked example: budget 60, six employees, four conflict pairs.
inline const std::string worked_example =
    crlf({"60", "6", "Oak 40", "Birch 25", "Cedar 25", "Elm 60", "Ash 10", "Fir 30", "1 2", "2 5",
          "3 4", "4 6", "0 0"});

// The solver's korlane.out for it: four eligible, three listed under 60.
inline const std::string worked_example_listing = crlf({"4", "Ash", "Cedar", "Fir", "65"});

// One employee, budget 0: counted as eligible, listed never.
inline const std::string nobody_under_budget_zero = crlf({"0", "1", "Ann 120", "0 0"});
inline const std::string nobody_under_budget_zero_listing = crlf({"1", "0"});

// No employee at all.
inline const std::string empty_roster = crlf({"60", "0", "0 0"});
inline const std::string empty_roster_listing = crlf({"0", "0"});

// The worked example under another budget.
inline std::string worked_example_with_budget(const std::string& budget) {
  return budget + worked_example.substr(worked_example.find('\r'));
}

// Sixty employees with names of 50 bytes, all of salary 1 and none in
// conflict: the solver's output file outgrows its buffer many times.
inline std::string long_name(int i) {
  return std::string(48, 'a') + char('A' + i / 26) + char('A' + i % 26);
}

inline std::string long_names_input() {
  std::string input = crlf({"1000000", "60"});
  for (int i = 0; i < 60; ++i) input += long_name(i) + " 1\r\n";
  return input + "0 0\r\n";
}

// The solver's output for it: every name in roster order (all cost the same).
inline std::string long_names_listing() {
  std::string output = "60\r\n";
  for (int i = 0; i < 60; ++i) output += long_name(i) + "\r\n";
  return output + "60\r\n";
}

// Eight employees for the checker; 3 and 7, 5 and 7, 1 and 2 conflict.
inline const std::string roster_lines = crlf({"1000", "8", "Ann 120", "Bob 75", "Cy 30", "Dee 40",
                                              "Eve 50", "Fay 60", "Gus 70", "Hal 80"});
inline const std::string problem = roster_lines + crlf({"3 7", "5 7", "1 2", "0 0"});

// The roster with other pair lines.
inline std::string with_pairs(std::initializer_list<std::string> pairs) {
  return roster_lines + crlf(pairs);
}

// An answer in the checker's layout: the count, the listed lines, the total.
inline std::string answer(const std::vector<std::string>& listed, const std::string& total) {
  std::string text = std::to_string(listed.size()) + "\r\n";
  for (const std::string& line : listed) text += line + "\r\n";
  return text + total + "\r\n";
}

// A reference answer: its listed lines are never parsed.
inline std::string reference(int count, const std::string& total) {
  std::string text = std::to_string(count) + "\r\n";
  for (int i = 0; i < count; ++i) text += "(not parsed)\r\n";
  return text + total + "\r\n";
}

// Accepted for the problem above, and one with the conflict 3 7.
inline const std::string cy_eve = answer({"Cy 30", "Eve 50"}, "80");
inline const std::string cy_gus = answer({"Cy 30", "Gus 70"}, "100");

// Thirty employees, each in conflict with the last: listing all of them writes
// 29 conflict lines, more than the checker's 128-byte buffer holds.
struct many_conflicts {
  std::string problem;
  std::string answer;
  std::string conflict_lines;
};

inline many_conflicts thirty_in_conflict() {
  many_conflicts made{crlf({"0", "30"}), "30\r\n", ""};
  std::string pairs;
  for (int i = 1; i <= 30; ++i) {
    made.problem += "E" + std::to_string(i) + " 1\r\n";
    made.answer += "E" + std::to_string(i) + " 1\r\n";
    if (i < 30) pairs += std::to_string(i) + " 30\r\n";
  }
  made.problem += pairs;
  made.answer += "30\r\n";
  made.conflict_lines = pairs;
  return made;
}

}  // namespace task_fixtures
