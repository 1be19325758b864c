/*
 * Walks a command line with one index, at_, which flag and value move only on a match, so a caller
 * tries its option names in turn and takes what is left with next. A missing value does not stop
 * the walk: it is kept in status_, to be read afterwards.
 */
#include "command_options.h"

namespace judge {

bool option_reader::flag(std::string_view name) {
  if (!more() || arguments_[at_] != name) return false;
  ++at_;
  return true;
}

bool option_reader::value(std::string_view name, std::string& taken) {
  if (!more()) return false;
  const std::string& argument = arguments_[at_];
  std::string with_equals = std::string(name) + "=";
  if (argument.starts_with(with_equals)) {
    taken = argument.substr(with_equals.size());
  } else if (name.size() == 2 && argument.starts_with(name) && argument.size() > 2) {
    taken = argument.substr(2);  // "-j4"
  } else if (argument == name) {
    if (at_ + 1 >= arguments_.size() || arguments_[at_ + 1] == "--") {
      missing_value(name);
      // The name is stepped over and reported as taken, so the caller's loop still advances.
      ++at_;
      return true;
    }
    taken = arguments_[++at_];
  } else {
    return false;
  }
  ++at_;
  if (taken.empty()) missing_value(name);
  return true;
}

void option_reader::missing_value(std::string_view name) {
  // A later missing value does not replace the first failure.
  if (status_) status_ = usage_failure(std::string(name) + " needs a value");
}

failure usage_failure(std::string message) { return {failure_kind::usage, {}, std::move(message)}; }

std::vector<std::string> option_reader::program() const {
  if (at_ >= arguments_.size()) return {};
  // at_ stands on "--" here, so the program starts one further.
  return std::vector<std::string>(arguments_.begin() + static_cast<std::ptrdiff_t>(at_) + 1,
                                  arguments_.end());
}

expected<std::uint64_t> whole_number(std::string_view option, const std::string& text,
                                     std::uint64_t low, std::uint64_t high) {
  // At most 18 digits pass, which always fit 64 bits, so stoull cannot throw; signs and spaces are
  // refused.
  bool digits = !text.empty() && text.size() <= 18 &&
                text.find_first_not_of("0123456789") == std::string::npos;
  std::uint64_t value = digits ? std::stoull(text) : 0;
  if (!digits || value < low || value > high)
    return usage_failure(std::string(option) + " needs a whole number from " +
                         std::to_string(low) + " to " + std::to_string(high) + ", not '" + text +
                         "'");
  return value;
}

}  // namespace judge
