/*
 * Converts a problem input between its bytes and its parts. parse_roster_problem cuts the bytes
 * into lines, then reads them by position, with read_token noting how each number was written;
 * render puts the parts back in the same order through token_text. Values survive the round trip,
 * but spelling does so only as far as a token's style records it.
 */
#include "roster_problem.h"

#include <cstdio>
#include <string_view>

#include "number_token.h"
#include "text_bytes.h"
#include "text_lines.h"

namespace judge {

std::string token_text(const number_token& number) {
  std::int64_t value = number.value;
  std::string sign = value < 0 ? "-" : "";
  // The value was widened to 64 bits first, so negating the smallest 32-bit value, -2147483648,
  // does not overflow.
  std::uint64_t magnitude = static_cast<std::uint64_t>(value < 0 ? -value : value);
  switch (number.style) {
    case token_style::decimal:
      break;
    case token_style::plus_sign:
      if (value >= 0) return "+" + std::to_string(magnitude);
      break;
    case token_style::hexadecimal: {
      char digits[24];
      std::snprintf(digits, sizeof digits, "%llX", static_cast<unsigned long long>(magnitude));
      return sign + "$" + digits;
    }
    case token_style::leading_zeros:
      // The number of zeros is not stored, so "012" and "00012" both come back as "0012".
      return sign + "00" + std::to_string(magnitude);
  }
  return sign + std::to_string(magnitude);
}

std::string render(const roster_problem& problem) {
  std::string bytes = token_text(problem.budget) + "\r\n";
  bytes += std::to_string(problem.roster.size()) + "\r\n";
  for (const roster_employee& employee : problem.roster) {
    bytes += employee.name + " " + token_text(employee.salary) + "\r\n";
  }
  for (const conflict_pair& pair : problem.pairs) {
    bytes += token_text(pair.first) + " " + token_text(pair.second) + "\r\n";
  }
  bytes += "0 0\r\n";
  if (problem.end_mark) bytes += static_cast<char>(dos::end_of_data);
  return bytes;
}

namespace {


// The sign is skipped before looking for "$" or a zero, so "-005" counts as leading zeros. The
// tests run in order and the first match wins: "+012" is plus_sign and is written back as "+12". A
// lone "0" stays decimal.
std::optional<number_token> read_token(std::string_view token) {
  std::optional<std::int32_t> value = dos::parse_number_token(token);
  if (!value) return std::nullopt;
  number_token number{*value, token_style::decimal};
  std::string_view digits = token;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  if (digits.starts_with("$")) {
    number.style = token_style::hexadecimal;
  } else if (token.starts_with("+")) {
    number.style = token_style::plus_sign;
  } else if (digits.size() > 1 && digits[0] == '0') {
    number.style = token_style::leading_zeros;
  }
  return number;
}

}  // namespace

// valid stays false until the last check, so after an early return the problem may be partly
// filled and must not be used.
parsed_problem parse_roster_problem(const std::string& bytes) {
  parsed_problem parsed;
  std::vector<std::string_view> lines;
  std::string_view rest = bytes;
  // Byte 26 ends the input only at the start of a line, and whatever follows it is ignored. A last
  // line without CR LF makes the input invalid.
  while (!rest.empty() && rest.front() != static_cast<char>(dos::end_of_data)) {
    std::size_t end = rest.find("\r\n");
    if (end == std::string_view::npos) return parsed;
    lines.push_back(rest.substr(0, end));
    rest.remove_prefix(end + 2);
  }
  roster_problem& problem = parsed.problem;
  problem.end_mark = !rest.empty();
  if (lines.size() < 3) return parsed;
  std::vector<std::string_view> budget = dos::split_tokens(lines[0]), size = dos::split_tokens(lines[1]);
  if (budget.size() != 1 || size.size() != 1) return parsed;
  std::optional<number_token> budget_token = read_token(budget[0]);
  std::optional<std::int32_t> roster_size = dos::parse_number_token(size[0]);
  // Besides the roster there must be three lines: budget, size and terminator. The size is tested
  // for being below 1 before the cast, which would turn a negative one into a huge count.
  if (!budget_token || !roster_size || *roster_size < 1 ||
      lines.size() < static_cast<std::size_t>(*roster_size) + 3)
    return parsed;
  problem.budget = *budget_token;
  std::size_t line = 2;
  for (std::int32_t i = 0; i < *roster_size; ++i, ++line) {
    std::size_t space = lines[line].find(' ');
    if (space == std::string_view::npos) return parsed;
    std::vector<std::string_view> after = dos::split_tokens(lines[line].substr(space));
    std::optional<number_token> salary =
        after.empty() ? std::nullopt : read_token(after.front());
    if (!salary) return parsed;
    problem.roster.push_back({std::string(lines[line].substr(0, space)), *salary});
  }
  // Stops one short of the end, leaving the last line as the terminator. With 2 employees and 6
  // lines, line index 4 is a pair and 5 must be "0 0".
  for (; line + 1 < lines.size(); ++line) {
    std::vector<std::string_view> numbers = dos::split_tokens(lines[line]);
    if (numbers.size() != 2) return parsed;
    std::optional<number_token> first = read_token(numbers[0]), second = read_token(numbers[1]);
    if (!first || !second) return parsed;
    problem.pairs.push_back({*first, *second});
  }
  std::vector<std::string_view> last = dos::split_tokens(lines.back());
  // Compares text, not values, so "00 0" does not end the input.
  parsed.valid = last.size() == 2 && last[0] == "0" && last[1] == "0";
  return parsed;
}

}  // namespace judge
