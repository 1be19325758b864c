// A problem input as parts, for the tools that make and shrink tests: the
// budget, the roster and the conflict pairs, each number with the way its
// token is written. render() gives the bytes in the layout the programs read:
// every line ending in CR LF, the terminating line "0 0" last, then the
// byte 26 when end_mark is set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace judge {

// How a number token is written. Every style reads back as the same value.
enum class token_style {
  decimal,        // "-5", "12"
  plus_sign,      // "+12"; a negative value is written as decimal
  hexadecimal,    // "$C", "-$5"
  leading_zeros,  // "0012", "-005"
};

struct number_token {
  std::int32_t value = 0;
  token_style style = token_style::decimal;
};

// The token's bytes.
std::string token_text(const number_token& number);

struct roster_employee {
  std::string name;  // no space, CR, LF or byte 26
  number_token salary;
};

struct conflict_pair {
  number_token first;   // employee numbers, from 1
  number_token second;
};

struct roster_problem {
  number_token budget;
  std::vector<roster_employee> roster;
  std::vector<conflict_pair> pairs;
  bool end_mark = false;  // the byte 26 after the last line end
};

std::string render(const roster_problem& problem);

// The employees and pairs of a problem input in this layout, read back; the
// bytes of each token kept as their value and style. Nothing when the bytes
// are not in the layout (see judge lint for why).
struct parsed_problem {
  bool valid = false;
  roster_problem problem;
};
parsed_problem parse_roster_problem(const std::string& bytes);

}  // namespace judge
