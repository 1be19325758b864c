// The subcommands' command lines: options that take a value take it as the
// next argument or after '=' ("--seed 7", "--seed=7", "-j 4", "-j4"); "--"
// ends the options and what follows is the program under test (or, for a
// command that runs none, more operands).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"

namespace judge {

class option_reader {
 public:
  explicit option_reader(const std::vector<std::string>& arguments) : arguments_(arguments) {}

  // Whether arguments remain before "--" (or the end).
  bool more() const { return at_ < arguments_.size() && arguments_[at_] != "--"; }

  // Takes the next argument when it is the flag name.
  bool flag(std::string_view name);

  // Takes the next argument, and its value, when it is the option name; a
  // missing value fails the reader (status()).
  bool value(std::string_view name, std::string& taken);

  // Takes the next argument as it is: an operand, or an unknown option.
  std::string next() { return arguments_[at_++]; }

  // After more() is false: the arguments after "--"; empty when there is none.
  std::vector<std::string> program() const;
  bool has_program_separator() const { return at_ < arguments_.size(); }

  // Whether every option read so far had its value; the usage failure of
  // the first that had none.
  expected<void> status() const { return status_; }

 private:
  void missing_value(std::string_view name);

  const std::vector<std::string>& arguments_;
  std::size_t at_ = 0;
  expected<void> status_;
};

// A usage failure: the command line is not one the command takes.
failure usage_failure(std::string message);

// The whole decimal number text from low to high, the value of option; a
// usage failure naming the option and the range otherwise.
expected<std::uint64_t> whole_number(std::string_view option, const std::string& text,
                                     std::uint64_t low, std::uint64_t high);

}  // namespace judge
